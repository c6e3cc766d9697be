/*
 * Parses XML through libxml2, from memory to return it indented or from a C++ stream to return the
 * document. Both public functions call EnsureXmlLibrary before they parse, and both signal failure
 * by an empty result.
 */
#include "formmodel/preview/pretty_print.h"

#include "formmodel/preview/xml_library.h"

namespace qo::formmodel {

namespace {

// No exception may pass through the C library, so failures become -1. A short read at the end sets
// no bad bit and returns its count; the next returns 0, meaning end of input.
int ReadFromStream(void* context, char* buffer, int len) {
    try {
        auto& stream = *static_cast<std::istream*>(context);
        stream.read(buffer, len);
        if (stream.bad()) return -1;
        return static_cast<int>(stream.gcount());
    } catch (...) {
        return -1;
    }
}

// The stream remains the caller's.
int CloseNothing(void*) { return 0; }

}  // namespace

void PrettyPrintXML(std::string_view XML, std::string& Result) {
    EnsureXmlLibrary();
    // XML must not view Result's own characters, which are discarded here before the parse.
    Result.clear();
    if (XML.empty()) return;
    platform::XmlErrorCollector errors;
    platform::XmlDocPtr doc = platform::ParseXmlMemory(XML, errors);
    if (!doc) return;
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
    platform::XmlCharPtr owned(text);
    if (owned) Result.assign(platform::FromXmlChar(owned.get()), static_cast<std::size_t>(size));
}

platform::XmlDocPtr ReadXmlStream(std::istream& stream, const char* url, const char* encoding,
                                  int options) {
    EnsureXmlLibrary();
    try {
        return platform::XmlDocPtr(xmlReadIO(&ReadFromStream, &CloseNothing, &stream, url, encoding,
                                             options | platform::kSafeXmlParseOptions));
    } catch (...) {
        return nullptr;
    }
}

}  // namespace qo::formmodel
