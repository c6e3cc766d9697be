#pragma once

#include <string>
#include <string_view>

namespace qo::formmodel {

// Decodes one level of character references in generated XML (a value escaped twice comes out
// escaped once), and "&quot;" in element text, while the document stays well-formed: a
// reference whose character would end a tag or start markup there ("<", a lone "&", a quote
// inside a tag) is kept.
std::string DecodeCharacterReferences(std::string_view Xml);

}  // namespace qo::formmodel
