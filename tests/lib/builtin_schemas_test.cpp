// The built-in schema archive as its two readers see it: the schema parser takes an entry's
// bytes as they are, the tax-office text search reads unmarked text as Windows-1250.
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <sstream>

#include <gtest/gtest.h>

#include "lib/hta_file.h"
#include "lib/resource_man.h"
#include "platform/codepage.h"
#include "platform/xml_handles.h"

namespace qo::lib {
namespace {

tHTAFile BuiltInArchive() {
    std::stringstream stream;
    EXPECT_TRUE(LoadRCDataToStream("xsdFiles.hta", stream));
    tHTAFile hta;
    hta.LoadFromStream(&stream);
    return hta;
}

std::string Entry(const tHTAFile& hta, std::string_view name) {
    std::ostringstream out;
    hta.CopyToStream(&out, name);
    return out.str();
}

// A byte that a UTF-8 sniffer takes for the lead of a sequence, with its continuation bytes.
bool LooksLikeUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const int need = c >= 0xC0 && c <= 0xDF   ? 1
                         : c >= 0xE0 && c <= 0xEF ? 2
                         : c >= 0xF0 && c <= 0xF7 ? 3
                         : c >= 0xF8 && c <= 0xFB ? 4
                                                  : 0;
        int found = 0;
        while (found < need && i + 1 + found < bytes.size() &&
               (static_cast<unsigned char>(bytes[i + 1 + found]) & 0xC0) == 0x80)
            ++found;
        if (need > 0 && found == need) return true;
    }
    return false;
}

struct Case {
    const char* entry;
    const char* xpath;     // the node the schema parser must read
    const char* expected;  // its text in UTF-8
    const char* searched;  // what the text search must find in the Windows-1250 reading
};
const Case kCases[] = {
    {"KodyUrzedowSkarbowych_v3-0E.xsd",
     "//*[local-name()='enumeration'][@value='0202']//*[local-name()='documentation']",
     "URZĄD SKARBOWY W BOLESŁAWCU",
     "<xsd:documentation>URZĄD SKARBOWY W BOLESŁAWCU</xsd:documentation>"},
    {"KodyNaczelnikowUS_v2-1E.xsd", "//*[local-name()='enumeration'][1]/@value",
     "0202 - NACZELNIK URZĘDU SKARBOWEGO W BOLESŁAWCU",
     "<xsd:enumeration value=\"0204 - NACZELNIK URZĘDU SKARBOWEGO W DZIERŻONIOWIE\"/>"},
    {"KodyKrajow_v1-0E.xsd",
     "//*[local-name()='enumeration'][@value='SK']//*[local-name()='documentation']", "SŁOWACJA",
     "<xsd:documentation>SŁOWACJA</xsd:documentation>"},
};

TEST(BuiltInSchemasTest, SchemaParserReadsEntriesAsTheyAre) {
    const tHTAFile hta = BuiltInArchive();
    for (const auto& c : kCases) {
        const std::string bytes = Entry(hta, c.entry);
        platform::XmlDocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), c.entry,
                                              nullptr, XML_PARSE_NONET));
        ASSERT_TRUE(doc) << c.entry;
        platform::XmlXPathContextPtr context(xmlXPathNewContext(doc.get()));
        platform::XmlXPathObjectPtr found(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(c.xpath), context.get()));
        ASSERT_TRUE(found && found->nodesetval && found->nodesetval->nodeNr > 0) << c.entry;
        platform::XmlCharPtr text(xmlNodeGetContent(found->nodesetval->nodeTab[0]));
        EXPECT_STREQ(reinterpret_cast<const char*>(text.get()), c.expected) << c.entry;

        platform::XmlSchemaParserCtxtPtr parser(xmlSchemaNewDocParserCtxt(doc.get()));
        xmlSchemaSetParserStructuredErrors(
            parser.get(), [](void*, xmlError*) {}, nullptr);
        EXPECT_TRUE(platform::XmlSchemaPtr(xmlSchemaParse(parser.get()))) << c.entry;
    }
}

TEST(BuiltInSchemasTest, TextSearchReadsEntriesAsWindows1250) {
    const tHTAFile hta = BuiltInArchive();
    for (const auto& c : kCases) {
        const std::string bytes = Entry(hta, c.entry);
        EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << c.entry;
        EXPECT_FALSE(LooksLikeUtf8(bytes)) << c.entry << ": would be decoded as UTF-8";
        EXPECT_NE(platform::Cp1250ToUtf8(bytes).find(c.searched), std::string::npos) << c.entry;
    }
}

}  // namespace
}  // namespace qo::lib
