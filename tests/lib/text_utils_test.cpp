#include "lib/text_utils.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

TEST(TextUtils, HexToInt64) {
    struct Case {
        const char* text;
        std::int64_t value;
        bool ok;
    };
    const Case cases[] = {
        {"", 0, true},
        {"FF", 255, true},
        {"ff", 255, true},
        {"7FFFFFFFFFFFFFFF", INT64_MAX, true},
        {"FFFFFFFFFFFFFFFF", -1, true},
        {"1G2", 0x12, false},  // the stray character is skipped
        {"$10", 0x10, false},
    };
    for (const Case& c : cases) {
        std::int64_t value = 99;
        EXPECT_EQ(HexToInt64(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(TextUtils, NameAndValueParts) {
    EXPECT_EQ(GetNamePart("Klucz=a=b"), "Klucz");
    EXPECT_EQ(GetValuePart("Klucz=a=b"), "a=b");
    EXPECT_EQ(GetNamePart("bez"), "bez");
    EXPECT_EQ(GetValuePart("bez"), "");
    EXPECT_EQ(GetNamePart("=x"), "");
    // A string list's name of a line without "=" is empty.
    EXPECT_EQ(NameOf("Klucz=a=b"), "Klucz");
    EXPECT_EQ(NameOf("bez"), "");
    EXPECT_EQ(Quoted("ZZ-1"), "\"ZZ-1\"");
}

TEST(TextUtils, UrlBookmarks) {
    struct Case {
        const char* url;
        const char* without;
        const char* bookmark;
    };
    const Case cases[] = {
        {"pomoc.htm#p12", "pomoc.htm", "p12"},  {"pomoc.htm#p12?x=1", "pomoc.htm", "p12"},
        {"pomoc.htm?x=1#p12", "pomoc.htm", ""}, {"pomoc.htm?x=1", "pomoc.htm?x=1", ""},
        {"pomoc.htm", "pomoc.htm", ""},         {"#top", "", "top"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlWithoutBookmark(c.url), c.without) << c.url;
        EXPECT_EQ(UrlBookmark(c.url), c.bookmark) << c.url;
    }
}

TEST(TextUtils, PAnsiCharToString) {
    EXPECT_EQ(PAnsiCharToString(nullptr), "");
    EXPECT_EQ(PAnsiCharToString("\xA3\xF3\x64\x9F"), "Łódź");
}

}  // namespace
}  // namespace qo::lib
