/*
 * Converts between typed values, XSD type names and the text found in XML, and cleans or escapes
 * that text. Doubles whose text carries an exponent take their own path: ToExactDecimal expands
 * them to digit strings, RoundHalfAway rounds those digits, and PlainText joins them again.
 * Rounding to a decimal position works on numbers instead, once for long double and once in whole
 * units for currency. XSD names and integer ranges come from two constant tables tied to TXSDType.
 * Nothing here keeps state between calls, so the functions need no particular order.
 */
#include "formmodel/xml_text_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "lib/str_replace.h"
#include "platform/codepage.h"
#include "platform/float_format.h"
#include "platform/int_format.h"
#include "platform/text_case.h"

namespace qo::formmodel {

namespace {

// Built once, on first use, and shared from then on. Fixing the point and dropping the thousand
// separator keeps StrToTypedVariant independent of the user's regional settings.
const platform::FormatSettings& PointSettings() {
    static const platform::FormatSettings settings = [] {
        platform::FormatSettings s;
        s.DecimalSeparator = '.';
        s.ThousandSeparator.clear();
        return s;
    }();
    return settings;
}

// The exact decimal expansion of a finite double: sign, integer digits and fraction digits.
struct ExactDecimal {
    // Held apart from the digits, so rounding works on the magnitude alone and "away from zero" is
    // just "up".
    bool negative = false;
    std::string integer;
    // Empty for a whole number; PlainText then leaves the separator out too.
    std::string fraction;
};

ExactDecimal ToExactDecimal(double value) {
    // A double's exact expansion has at most 1074 fraction digits; printf gives them exactly.
    std::array<char, 1500> buffer{};
    // The greatest double has 309 integer digits; with the point, 1074 fraction digits and the
    // terminator that makes 1385 characters, inside the 1500 of the buffer. The sign is dropped
    // here because signbit records it below.
    std::snprintf(buffer.data(), buffer.size(), "%.1074f", std::fabs(value));
    const std::string text(buffer.data());
    const std::size_t point = text.find('.');
    ExactDecimal d;
    d.negative = std::signbit(value);
    d.integer = text.substr(0, point);
    d.fraction = text.substr(point + 1);
    // Drops trailing zeros: "5000..." becomes "5". When all digits are zero the search gives npos,
    // which plus 1 wraps to 0, and the whole fraction goes.
    d.fraction.erase(d.fraction.find_last_not_of('0') + 1);
    return d;
}

// Rounds to `places` fraction digits, halves away from zero.
void RoundHalfAway(ExactDecimal& d, std::size_t places) {
    // Padding with zeros makes the fraction exactly `places` long on this path as well as after
    // rounding.
    if (d.fraction.size() <= places) {
        d.fraction.append(places - d.fraction.size(), '0');
        return;
    }
    // The digits are exact, so the first dropped one settles the matter: 0.125 to 2 places drops a
    // 5 and gives 0.13.
    const bool up = d.fraction[places] >= '5';
    d.fraction.resize(places);
    if (!up) return;
    std::string digits = d.integer + d.fraction;
    int i = static_cast<int>(digits.size()) - 1;
    // Carries through trailing nines over integer and fraction together. 9.96 to 1 place keeps
    // "99", which turns into "00"; i ends at -1, a "1" goes in front, and "100" splits into "10"
    // and "0".
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i < 0) {
        digits.insert(digits.begin(), '1');
    } else {
        ++digits[i];
    }
    // Splits by counting from the end, since a carry may have made the integer part one digit
    // longer.
    d.integer = digits.substr(0, digits.size() - places);
    d.fraction = digits.substr(digits.size() - places);
}

bool IsZero(const ExactDecimal& d) {
    return d.integer.find_first_not_of('0') == std::string::npos &&
           d.fraction.find_first_not_of('0') == std::string::npos;
}

std::string PlainText(const ExactDecimal& d, char separator) {
    std::string text = d.negative ? "-" : "";
    text += d.integer;
    if (!d.fraction.empty()) {
        text += separator;
        text += d.fraction;
    }
    return text;
}

// The position of a name is the numeric value of its TXSDType: XSDTypeFromName casts the index to
// the enum and XSDTypeName indexes with the enum. Adding, removing or moving an entry must go
// together with the same change in the enum.
constexpr std::array<std::string_view, kNamedXSDTypeCount> kXSDTypeNames = {
    "string",
    "boolean",
    "decimal",
    "float",
    "double",
    "duration",
    "dateTime",
    "time",
    "date",
    "gYearMonth",
    "gYear",
    "gMonthDay",
    "gDay",
    "gMonth",
    "hexBinary",
    "base64Binary",
    "anyURI",
    "QName",
    "NOTATION",
    "normalizedString",
    "token",
    "language",
    "IDREFS",
    "ENTITIES",
    "NMTOKEN",
    "NMTOKENS",
    "Name",
    "NCName",
    "ID",
    "IDREF",
    "ENTITY",
    "integer",
    "nonPositiveInteger",
    "negativeInteger",
    "long",
    "int",
    "short",
    "byte",
    "nonNegativeInteger",
    "unsignedLong",
    "unsignedInt",
    "unsignedShort",
    "unsignedByte",
    "positiveInteger",
    "anySimpleType",
    "anyType",
};

// Both ends belong to the range.
struct IntRange {
    TXSDType type;
    std::int64_t least;
    std::int64_t greatest;
};

constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// XSD sets no limit on integer and its open-ended relatives; here the 64-bit signed limits stand
// in for the missing bound.
constexpr std::array<IntRange, 13> kIntRanges = {{
    {TXSDType::txsdInteger, kMin64, kMax64},
    {TXSDType::txsdNonPositiveInteger, kMin64, 0},
    {TXSDType::txsdNegativeInteger, kMin64, -1},
    {TXSDType::txsdLong, kMin64, kMax64},
    {TXSDType::txsdInt, -2147483648LL, 2147483647LL},
    {TXSDType::txsdShort, -32768, 32767},
    {TXSDType::txsdByte, -128, 127},
    {TXSDType::txsdNonNegativeInteger, 0, kMax64},
    // Bounded by the greatest signed value, as the stored models expect.
    {TXSDType::txsdUnsignedLong, 0, kMax64},
    {TXSDType::txsdUnsignedInt, 0, 4294967295LL},
    {TXSDType::txsdUnsignedShort, 0, 65535},
    {TXSDType::txsdUnsignedByte, 0, 255},
    {TXSDType::txsdPositiveInteger, 1, kMax64},
}};

// The reference points into the constant table, so it stays valid. `routine` only goes into the
// error text, to tell which public function got the wrong type.
const IntRange& FindIntRange(TXSDType type, const char* routine) {
    for (const IntRange& r : kIntRanges) {
        if (r.type == type) return r;
    }
    throw std::runtime_error(std::string("Niewłaściwy typ XSD w ") + routine);
}

// The character a reference between "&" and ";" stands for, when it is one.
bool DecodeReference(std::string_view name, std::string& out) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
        {{"quot", '"'}, {"apos", '\''}, {"amp", '&'}, {"lt", '<'}, {"gt", '>'}}};
    for (const auto& [entity, ch] : kNamed) {
        if (name == entity) {
            out += ch;
            return true;
        }
    }
    // A numeric reference needs "#" and at least one more character. Only a lower-case "x" marks
    // hexadecimal, as XML demands; in "#X41" the "X" is later refused as a digit.
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits at most keep `code` within 32 bits in either base: the extremes are 99999999
    // and 0xFFFFFFFF.
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t code = 0;
    for (const char c : digits) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) return false;
        // For "#x41" this gives 4, then 4 * 16 + 1 = 65, the letter A.
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
    }
    // Zero, surrogates and numbers past the end of Unicode name no XML character. `out` is still
    // untouched on each false return, which lets UTF8XMLToText copy the source text instead.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    platform::AppendUtf8(out, code);
    return true;
}

}  // namespace

std::string NormalizeWhiteSpace(std::string_view Text, bool ReplaceWithBlank) {
    const std::string_view r = ReplaceWithBlank ? " " : "";
    std::string s(Text);
    s = lib::ReplaceAll(s, "\r\n", r);
    s = lib::ReplaceAll(s, "\n", r);
    s = lib::ReplaceAll(s, "\r", r);
    // A TAB turns into a blank even when line ends are removed outright: "a\tb\nc" without
    // ReplaceWithBlank gives "a bc".
    s = lib::ReplaceAll(s, "\t", " ");
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        // Comparing with the output, after all replacements, also joins blanks that came from
        // different characters: "a \n b" gives "a b" when line ends become blanks.
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

std::vector<std::string> RemoveNonXmlChars(std::string& Text) {
    std::vector<std::string> names;
    std::string kept;
    bool changed = false;
    for (std::size_t pos = 0; pos < Text.size();) {
        const std::size_t start = pos;
        const char32_t ch = platform::NextUtf8CodePoint(Text, pos);
        // A genuine U+FFFD takes three bytes in UTF-8. The same code point read from any other
        // length therefore marks bytes that could not be decoded, and those are removed.
        const bool stray = ch == 0xFFFD && pos - start != 3;
        const bool allowed =
            !stray && (ch == 0x9 || ch == 0xA || ch == 0xD || (ch >= 0x20 && ch <= 0xD7FF) ||
                       (ch >= 0xE000 && ch <= 0xFFFD) || (ch >= 0x10000 && ch <= 0x10FFFF));
        if (allowed) {
            kept.append(Text, start, pos - start);
            continue;
        }
        changed = true;
        char name[16];
        if (stray)
            std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned char>(Text[start]));
        else
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(ch));
        // A linear search keeps the order of first appearance, which a set would lose.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    }
    // A text with nothing to remove is left as it was, without reassigning it.
    if (changed) Text = std::move(kept);
    return names;
}

std::string NonXmlCharsMessage(const std::vector<std::string>& Names) {
    std::string list;
    for (const std::string& name : Names) list += (list.empty() ? "" : ", ") + name;
    return "Tekst zawiera znaki niedozwolone w dokumencie XML: " + list;
}

// Works in a single pass over the source, so the "&" of an inserted reference is not escaped
// again. Text that already holds references does get escaped: "&lt;" becomes "&amp;lt;". `Quote`
// is inserted exactly as given.
std::string EscapeXMLText(std::string_view Text, std::string_view Quote) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += Quote;
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string FormatXMLText(std::string_view Text, bool, bool, bool) { return std::string(Text); }

// Scales the last kept unit to 1, cuts towards zero, then steps outwards if anything was left.
// With Digit -2, 1.231 becomes 123.1, is cut to 123, steps to 124 and returns 1.24; with Digit 1,
// 41 becomes 50.
long double RoundToDigit(std::int8_t Digit, long double Value) {
    const long double s = Value >= 0 ? 1 : -1;
    const long double p = std::pow(10.0L, std::abs(static_cast<int>(Digit)));
    const long double t = Digit <= 0 ? Value * p : Value / p;
    long double k = std::trunc(t);
    // The tolerance absorbs binary noise: 1.23 times 100 may come out a hair above 123, and
    // without it the result would be 1.24.
    if (std::fabs(t - k) >= 1e-9L) k += s;
    return Digit <= 0 ? k / p : k * p;
}

platform::Currency RoundCurrencyToDigit(std::int8_t Digit, platform::Currency Value) {
    // Currency keeps four decimals: the kept unit in 1/10,000 is 10^(4 + Digit).
    const int exponent = 4 + Digit;
    // From Digit -4 downwards all four stored decimals are kept, so there is nothing to round.
    if (exponent <= 0) return Value;
    if (exponent > 30) {
        if (Value.Scaled == 0) return Value;
        throw std::overflow_error("Arithmetic overflow error");
    }
    // The exponent is at most 30 here, so the unit and the products below fit in 128 bits.
    __int128 unit = 1;
    for (int i = 0; i < exponent; ++i) unit *= 10;
    const __int128 scaled = Value.Scaled;
    // Integer division cuts towards zero and the remainder takes the sign of the value. For 1.2301
    // and Digit -2: 12301 / 100 is 123 with 1 left, so k becomes 124 and the result 12400, that is
    // 1.24.
    __int128 k = scaled / unit;
    const __int128 rest = scaled % unit;
    // A remainder of at least 1e-9 of the kept unit moves the value away from zero.
    const __int128 restAbs = rest < 0 ? -rest : rest;
    if (restAbs != 0 && restAbs * 1000000000 >= unit) k += scaled >= 0 ? 1 : -1;
    const __int128 result = k * unit;
    // Stepping away from zero can carry a value near the 64-bit limits past them, so the check
    // must come before the narrowing cast.
    if (result > kMax64 || result < kMin64) {
        throw std::overflow_error("Arithmetic overflow error");
    }
    return platform::Currency::FromScaled(static_cast<std::int64_t>(result));
}

std::string FloatToPlainText(int FractionDigits, const platform::FormatSettings& Settings,
                             const platform::Variant& Value) {
    std::string text = platform::VarToStr(Value, Settings);
    if (Value.Type() != platform::varDouble || text.find_first_of("eE") == std::string::npos) {
        return text;
    }
    ExactDecimal d = ToExactDecimal(Value.RawDouble());
    if (FractionDigits >= 0) {
        RoundHalfAway(d, static_cast<std::size_t>(FractionDigits));
        // A value whose kept digits are all zero loses its sign and its number of places: -1.5e-7
        // rounded to 2 places gives "0.0".
        if (IsZero(d)) return "0.0";
    }
    return PlainText(d, Settings.DecimalSeparator);
}

platform::Variant NormalizeDecimalVariant(const platform::Variant& Value, TVarType VarType,
                                          const platform::FormatSettings& Settings) {
    const TVarType target = VarType == varUString ? platform::varString : VarType;
    if (VarType != platform::varSingle && VarType != platform::varDouble &&
        VarType != platform::varCurrency) {
        return Value.AsType(target, Settings);
    }
    std::string text = platform::VarToStr(Value, Settings);
    // Only one character changes, and a comma counts only when there is no point: with "," as
    // separator "1.5" becomes "1,5", and with "." "1,5" becomes "1.5".
    std::size_t pos = text.find('.');
    if (pos == std::string::npos) pos = text.find(',');
    if (pos != std::string::npos) text[pos] = Settings.DecimalSeparator;
    return platform::Variant(text).AsType(target, Settings);
}

platform::Variant StrToTypedVariant(std::string_view Text, TVarType VarType) {
    switch (VarType) {
        case platform::varString:
        case varUString:
            return platform::Variant(Text);
        case platform::varSingle:
        case platform::varDouble:
        case platform::varCurrency: {
            double value = 0;
            // Set to 0 again on failure, so the result does not depend on what the failed call
            // left in `value`.
            if (!platform::TryStrToFloat(Text, value, PointSettings())) value = 0;
            return platform::Variant(value);
        }
        case platform::varSmallint:
        case platform::varInteger:
        case platform::varShortInt:
        case platform::varByte:
        case platform::varWord:
        case platform::varLongWord:
        case platform::varInt64:
        case platform::varInt64 + 1: {  // unsigned 64-bit
            std::int32_t value = 0;
            if (!platform::TryStrToInt(Text, value)) value = 0;
            return platform::Variant(value);
        }
        default:
            // Dates (7) and Booleans (11) are among the types that end here.
            throw std::runtime_error("Brak definicji konwersji typu");
    }
}

std::int64_t GetXSDMaxInt(TXSDType Type) { return FindIntRange(Type, "GetXSDMaxInt").greatest; }

std::int64_t GetXSDMinInt(TXSDType Type) { return FindIntRange(Type, "GetXSDMinInt").least; }

TXSDType XSDTypeFromName(std::string_view Name) {
    // The prefix is dropped without being looked at, so "xs:date" and "tns:date" give the same
    // type.
    const std::string bare = StripPathPrefixes(Name);
    for (int i = 0; i < kNamedXSDTypeCount; ++i) {
        if (platform::SameText(bare, kXSDTypeNames[i])) return static_cast<TXSDType>(i);
    }
    return TXSDType::txsdanyType;
}

std::string XSDTypeName(TXSDType Type) {
    const auto index = static_cast<int>(Type);
    if (index < 0 || index >= kNamedXSDTypeCount) return {};
    return std::string(kXSDTypeNames[static_cast<std::size_t>(index)]);
}

std::string StripPathPrefixes(std::string_view Path) {
    std::string s(Path);
    // Each pass removes one colon with the prefix before it, back to the preceding dot, so the
    // loop ends. "etd:A.tns:B.C" becomes "A.tns:B.C" and then "A.B.C".
    for (std::size_t colon = s.find(':'); colon != std::string::npos; colon = s.find(':')) {
        const std::size_t dot = s.rfind('.', colon);
        const std::size_t from = dot == std::string::npos ? 0 : dot + 1;
        s.erase(from, colon + 1 - from);
    }
    return s;
}

std::string StripToLastSlash(std::string_view Text) {
    // Without a slash the whole text comes back; after a trailing slash the result is empty.
    const std::size_t slash = Text.rfind('/');
    return std::string(slash == std::string_view::npos ? Text : Text.substr(slash + 1));
}

std::string UTF8ToText(std::string_view Bytes) { return std::string(Bytes); }

std::string UTF8XMLToText(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    std::size_t i = 0;
    while (i < Text.size()) {
        const char c = Text[i];
        if (c == '&') {
            const std::size_t semi = Text.find(';', i + 1);
            // The longest reference accepted, "&#x" with eight digits, has its semicolon 11 places
            // after the "&", so the limit lets each valid form through. Anything refused is copied
            // as it stands, beginning with the "&". Decoded text is not scanned again: "&amp;lt;"
            // gives "&lt;".
            if (semi != std::string_view::npos && semi - i <= 12 &&
                DecodeReference(Text.substr(i + 1, semi - i - 1), out)) {
                i = semi + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::string IntToXMLText(std::int64_t Value) { return platform::IntToStr(Value); }

std::string BoolToXMLText(bool Value) { return Value ? "-1" : "0"; }

std::string VarToXMLText(const platform::Variant& Value, const platform::FormatSettings& Settings) {
    return platform::VarToStr(Value, Settings);
}

bool VarHasValue(const platform::Variant& Value) { return !Value.IsEmptyOrNull(); }

}  // namespace qo::formmodel
