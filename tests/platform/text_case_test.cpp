#include "platform/text_case.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

TEST(TextCase, UpperAndLowerCase) {
    struct Case {
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"zażółć gęślą jaźń", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ"},
        {"ąćęłńóśźż", "ĄĆĘŁŃÓŚŹŻ"},
        {"äöüéáíčšžřťďňľĺŕőű", "ÄÖÜÉÁÍČŠŽŘŤĎŇĽĹŔŐŰ"},
        {"deklaracja pit-37 nr 5", "DEKLARACJA PIT-37 NR 5"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiUpperCase(c.lower), c.upper) << c.lower;
        EXPECT_EQ(AnsiLowerCase(c.upper), c.lower) << c.upper;
    }
    // No single upper-case form in Windows-1250; kept as Windows keeps it.
    EXPECT_EQ(AnsiUpperCase("ß"), "ß");
    // Malformed bytes pass through untouched.
    EXPECT_EQ(AnsiUpperCase("a\xB9z"), "A\xB9Z");
    // The plain forms change ASCII letters only.
    EXPECT_EQ(UpperCase("łódź abc"), "łóDź ABC");
    EXPECT_EQ(LowerCase("ŁÓDŹ ABC"), "ŁÓdŹ abc");
}

TEST(TextCase, PolishAlphabetOrder) {
    const std::vector<std::string> ordered = {
        "a", "ą", "b", "c", "ć", "d", "e", "ę", "f", "g", "h", "i", "j", "k", "l", "ł", "m", "n",
        "ń", "o", "ó", "p", "q", "r", "s", "ś", "t", "u", "v", "w", "x", "y", "z", "ź", "ż"};
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_LT(AnsiCompareText(ordered[i], ordered[i + 1]), 0)
            << ordered[i] << " " << ordered[i + 1];
        EXPECT_GT(AnsiCompareText(AnsiUpperCase(ordered[i + 1]), ordered[i]), 0) << ordered[i + 1];
    }
}

TEST(TextCase, CollationOfWords) {
    struct Case {
        const char* less;
        const char* greater;
    };
    const Case cases[] = {
        {"Lublin", "Łódź"},  // ł is a letter of its own after l
        {"Łódź", "Mława"},
        {"lz", "ła"},  // the letter weighs before the rest of the word
        {"Zabrze", "Źródło"},
        {"Źródło", "Żory"},
        {"Sopot", "Środa"},
        {"Ostrów", "Ósemka"},
        {"éa", "eb"},  // foreign accents weigh only after the letters
        {"e", "é"},
        {"é", "ę"},
        {"abc", "ABD"},        // case is ignored
        {" a", "1"},           // blanks and punctuation before digits
        {"9", "a"},            // digits before letters
        {"PIT-37", "PIT-4R"},  // the hyphen is ignored at first
        {"coop", "co-op"},     // and breaks the tie
        {"TXSDClass", "TXSDElement"},
        {"Zeta", "Ωmega"},  // other alphabets after the Latin one
    };
    for (const Case& c : cases) {
        EXPECT_LT(AnsiCompareText(c.less, c.greater), 0) << c.less << " < " << c.greater;
        EXPECT_GT(AnsiCompareText(c.greater, c.less), 0) << c.greater << " > " << c.less;
        EXPECT_LT(AnsiCompareStr(c.less, c.greater), 0) << c.less << " < " << c.greater;
    }
}

TEST(TextCase, CaseSensitiveAndInsensitiveEquality) {
    EXPECT_EQ(AnsiCompareText("Zażółć", "ZAŻÓŁĆ"), 0);
    EXPECT_EQ(AnsiCompareText("ς", "σ"), 0);  // the same upper case
    EXPECT_TRUE(SameText("gęślą jaźń", "GĘŚLĄ JAŹŃ"));
    EXPECT_TRUE(AnsiSameText("Ą", "ą"));
    EXPECT_FALSE(SameText("a", "ą"));
    EXPECT_FALSE(SameText("abc", "abcd"));
    // Texts differing in case are distinct when case counts: lower case first.
    EXPECT_LT(AnsiCompareStr("a", "A"), 0);
    EXPECT_LT(AnsiCompareStr("ą", "Ą"), 0);
    EXPECT_LT(AnsiCompareStr("A", "b"), 0);
    EXPECT_EQ(AnsiCompareStr("Łódź", "Łódź"), 0);
    // Distinct malformed bytes never compare equal.
    EXPECT_NE(AnsiCompareText("\xB9", "\xBA"), 0);
}

TEST(TextCase, PlainComparisonsUseBytes) {
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("a", "B"), 0);
    EXPECT_GT(CompareText("ą", "b"), 0);  // non-ASCII bytes sort after ASCII
    EXPECT_NE(CompareText("ą", "Ą"), 0);
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_LT(CompareStr("ab", "abc"), 0);
}

TEST(TextCase, SortsAListOfNames) {
    std::vector<std::string> names = {"żaba", "Zebra",  "ćma",    "Ala", "ąb",    "cebula", "łoś",
                                      "lis",  "Źrebię", "Ósemka", "osa", "Sroka", "śliwka"};
    std::sort(names.begin(), names.end(), PolishTextLess{});
    const std::vector<std::string> expected = {"Ala",   "ąb",     "cebula", "ćma",   "lis",
                                               "łoś",   "osa",    "Ósemka", "Sroka", "śliwka",
                                               "Zebra", "Źrebię", "żaba"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace qo::platform
