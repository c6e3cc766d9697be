#include "lib/str_replace.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

TEST(StrReplace, SingleScanWithoutRescanningBrokenMatches) {
    struct Case {
        const char* name;
        const char* text;
        const char* oldPattern;
        const char* newPattern;
        const char* expected;
    };
    const Case cases[] = {
        {"broken match is not rescanned", "aab", "ab", "x", "aab"},
        {"adjacent matches", "abab", "ab", "x", "xx"},
        {"empty pattern", "abc", "", "x", "abc"},
        {"one character everywhere", "a.b.c", ".", ",", "a,b,c"},
        {"one Polish character", "ąbą", "ą", "a", "aba"},
        {"pending match at the end stays", "xab", "abc", "-", "xab"},
        {"breaking character never starts a match", "aabc", "abc", "X", "aabc"},
        {"replacement may be empty", "<br><br>", "<br>", "", ""},
        {"longer replacement", "1;2", ";", "; ", "1; 2"},
        {"Polish text", "zażółć gęślą", "gęś", "GĘŚ", "zażółć GĘŚlą"},
        {"no occurrence", "abc", "xy", "z", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrReplace(c.text, c.oldPattern, c.newPattern), c.expected) << c.name;
}

TEST(ReplaceAll, EveryOccurrenceWithoutOverlaps) {
    struct Case {
        const char* name;
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    const Case cases[] = {
        {"match after a broken one is found", "aab", "ab", "x", "ax"},
        {"overlapping occurrences left to right", "aaa", "aa", "b", "ba"},
        {"replacement is not rescanned", "ab", "a", "aa", "aab"},
        {"empty pattern", "abc", "", "x", "abc"},
        {"line breaks to blanks", "a\r\nb\r\n", "\r\n", " ", "a b "},
        {"multi-byte pattern", "x\u02D9y\u02D9", "\u02D9", " ", "x y "},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.name;
}

}  // namespace
}  // namespace qo::lib
