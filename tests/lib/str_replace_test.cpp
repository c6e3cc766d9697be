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

}  // namespace
}  // namespace qo::lib
