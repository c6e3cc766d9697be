#pragma once

#include <string>
#include <string_view>

namespace qo::platform {

// Letter case and comparison of UTF-8 text.
//
// The Ansi* routines know the letters of Windows-1250 (Polish ą ć ę ł ń ó ś ź ż and the other
// Latin-1 and Latin-2 letters the code page holds) as well as the Latin letters of Unicode's first
// blocks; other characters pass unchanged. The plain routines (UpperCase, LowerCase, CompareText,
// CompareStr) touch ASCII letters only and compare bytes, as their Delphi namesakes do.

std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// Polish collation, as Windows orders text for the Polish locale (1045):
//  - primary: characters in the order blanks and punctuation < digits < letters, letters in the
//    Polish alphabet a ą b c ć d e ę f g h i j k l ł m n ń o ó p q r s ś t u v w x y z ź ż; other
//    accented letters (ä, é, č, ...) weigh as their base letter; the hyphen and the apostrophe are
//    ignored at this level ("co-op" sits next to "coop");
//  - secondary: accents of the letters outside the Polish alphabet;
//  - tertiary (case-sensitive comparison only): lower case before upper case;
//  - last: the ignored hyphens and apostrophes, then the code points themselves.
// Results are <0, 0 or >0. AnsiCompareText is 0 exactly when the texts are equal after
// AnsiUpperCase; AnsiCompareStr is 0 only for identical texts.
int AnsiCompareText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);

// Equality ignoring case (AnsiUpperCase of both texts compared).
bool SameText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// Byte order after folding ASCII letters (CompareText) or of the bytes themselves (CompareStr).
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);

// Strict weak orderings for std::sort and ordered containers.
struct PolishTextLess {
    bool operator()(std::string_view a, std::string_view b) const {
        return AnsiCompareText(a, b) < 0;
    }
};
struct PolishStrLess {
    bool operator()(std::string_view a, std::string_view b) const {
        return AnsiCompareStr(a, b) < 0;
    }
};

}  // namespace qo::platform
