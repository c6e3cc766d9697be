#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

TEST(Codepage, EveryByteRoundTripsThroughUtf8AndUtf16) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all)), all);
    EXPECT_EQ(Utf16ToCp1250(Cp1250ToUtf16(all)), all);
    EXPECT_EQ(Utf8ToUtf16(Cp1250ToUtf8(all)), Cp1250ToUtf16(all));
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        ASSERT_EQ(Cp1250ToUtf16(one).size(), 1u) << "byte " << b;
        EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(one)), one) << "byte " << b;
    }
}

TEST(Codepage, KnownBytes) {
    struct Case {
        unsigned char byte;
        char16_t unit;
    };
    const Case cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x83, 0x0083}, {0x88, 0x0088},
        {0x90, 0x0090}, {0x98, 0x0098}, {0x84, 0x201E}, {0x8C, u'Ś'},   {0x8F, u'Ź'},
        {0x9C, u'ś'},   {0x9F, u'ź'},   {0xA3, u'Ł'},   {0xA5, u'Ą'},   {0xAF, u'Ż'},
        {0xB3, u'ł'},   {0xB9, u'ą'},   {0xBF, u'ż'},   {0xC6, u'Ć'},   {0xCA, u'Ę'},
        {0xD1, u'Ń'},   {0xD3, u'Ó'},   {0xE6, u'ć'},   {0xEA, u'ę'},   {0xF1, u'ń'},
        {0xF3, u'ó'},   {0x96, 0x2013}, {0xA0, 0x00A0}, {0xFF, 0x02D9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1250ByteToChar(c.byte), c.unit) << "byte " << int(c.byte);
        EXPECT_EQ(static_cast<unsigned char>(CharToCp1250Byte(c.unit)), c.byte)
            << "byte " << int(c.byte);
    }
}

TEST(Codepage, PolishText) {
    const std::string utf8 = "Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ";
    const std::string cp1250 =
        "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1";
    EXPECT_EQ(Utf8ToCp1250(utf8), cp1250);
    EXPECT_EQ(Cp1250ToUtf8(cp1250), utf8);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
    EXPECT_EQ(Utf8ToUtf16(utf8), u"Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
}

TEST(Codepage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp1250;
    };
    const Case cases[] = {
        {"latin-1 letter missing from the code page", "à la", "? la"},
        {"CJK", "日本", "??"},
        {"astral character is one mark", "a😀b", "a?b"},
        {"euro sign is kept", "5 €", "5 \x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCp1250(c.utf8), c.cp1250) << c.name;
        EXPECT_EQ(Utf16ToCp1250(Utf8ToUtf16(c.utf8)), c.cp1250) << c.name;
    }
}

TEST(Codepage, MalformedUtf8DecodesAsReplacementPerByte) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        std::size_t codePoints;
    };
    const Case cases[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz", 3},
        {"truncated at end", "a\xC4", u"a\uFFFD", 2},
        {"truncated before ASCII", "\xE2\x82z", u"\uFFFD\uFFFDz", 3},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", 2},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 3},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
        {"invalid lead byte", "\xFF", u"\uFFFD", 1},
        {"valid astral", "\xF0\x9F\x98\x80", u"\U0001F600", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(Utf8Length(c.utf8), c.codePoints) << c.name;
    }
    EXPECT_EQ(Utf8ToCp1250("a\x80z\xC4"), "a?z?");
    EXPECT_TRUE(IsValidUtf8("zażółć \xEF\xBF\xBD"));
    EXPECT_FALSE(IsValidUtf8("za\xBF"));
}

TEST(Codepage, UnpairedSurrogatesInUtf16) {
    const std::u16string lone = {u'a', 0xD800, u'b', 0xDC00};
    EXPECT_EQ(Utf16ToUtf8(lone),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToCp1250(lone), "a?b?");
}

}  // namespace
}  // namespace qo::platform
