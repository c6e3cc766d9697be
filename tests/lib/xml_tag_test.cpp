#include "lib/xml_tag.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

TEST(XmlTag, GetXMLTag) {
    struct Case {
        const char* name;
        const char* xml;
        const char* tag;
        const char* expected;
    };
    const Case cases[] = {
        {"simple", "<a><NIP>123</NIP></a>", "NIP", "123"},
        {"first of several", "<x>1</x><x>2</x>", "x", "1"},
        {"value kept raw", "<v>a &amp; b</v>", "v", "a &amp; b"},
        {"tag with attributes is not found", "<NIP typ=\"1\">123</NIP>", "NIP", ""},
        {"case matters", "<nip>123</nip>", "NIP", ""},
        {"no closing tag", "<NIP>123", "NIP", ""},
        {"closing tag only before the opening one", "</NIP><NIP>1", "NIP", ""},
        {"empty element", "<NIP></NIP>", "NIP", ""},
        {"nested text", "<a><b>x</b></a>", "a", "<b>x</b>"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetXMLTag(c.xml, c.tag), c.expected) << c.name;
}

TEST(XmlTag, SetXMLTag) {
    struct Case {
        const char* name;
        const char* xml;
        const char* tag;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"replace", "<a><NIP>1</NIP></a>", "NIP", "2", "<a><NIP>2</NIP></a>"},
        {"empty value removes the element", "<a><NIP>1</NIP><P>x</P></a>", "NIP", "",
         "<a><P>x</P></a>"},
        {"empty value without the element", "<a></a>", "NIP", "", "<a></a>"},
        {"missing element is appended", "<a></a>", "NIP", "5", "<a></a><NIP>5</NIP>"},
        {"no closing tag leaves the text", "<NIP>1", "NIP", "2", "<NIP>1"},
        {"value inserted unescaped", "<v>x</v>", "v", "a<b", "<v>a<b</v>"},
        {"only the first element", "<x>1</x><x>2</x>", "x", "9", "<x>9</x><x>2</x>"},
        {"empty text", "", "x", "1", "<x>1</x>"},
    };
    for (const Case& c : cases) EXPECT_EQ(SetXMLTag(c.xml, c.tag, c.value), c.expected) << c.name;
}

}  // namespace
}  // namespace qo::lib
