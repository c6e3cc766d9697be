#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "platform/xml_handles.h"

namespace qo::formmodel {

// The XML indented by libxml2's formatted dump, UTF-8 with its declaration; empty for empty or
// unparsable text.
void PrettyPrintXML(std::string_view XML, std::string& Result);

// Parses a document from a stream through libxml2's I/O reader; a read that raises counts as a
// failed read. Nothing is fetched over the network.
platform::XmlDocPtr ReadXmlStream(std::istream& stream, const char* url, const char* encoding,
                                  int options);

}  // namespace qo::formmodel
