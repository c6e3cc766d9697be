#include "platform/float_format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/convert_error.h"

namespace qo::platform {
namespace {

// A number as decimal digits, the form Delphi's float formatting works on:
// value = 0.digits × 10^exponent. No leading or trailing zero digits; zero
// has no digits.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool IsZero() const { return digits.empty(); }

    // The 18 significant digits a double shows in extended precision.
    static DecimalDigits FromDouble(double value);
    // Exact digits of a Currency's scaled integer.
    static DecimalDigits FromCurrency(std::int64_t scaled);

    // Keeps at most `count` significant digits, halves away from zero.
    void RoundToSignificant(int count);
    // Keeps `decimals` places after the decimal point, halves away from zero.
    void RoundToDecimals(int decimals);
};
void StripZeros(DecimalDigits& d) {
    std::size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    d.digits.erase(0, first);
    d.exponent -= static_cast<int>(first);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

// Cuts the digits to `keep`, rounding up on a dropped digit of 5 or more.
void CutDigits(DecimalDigits& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    StripZeros(d);
}

DecimalDigits DecimalDigits::FromDouble(double value) {
    DecimalDigits d;
    d.negative = std::signbit(value);
    if (value == 0 || !std::isfinite(value)) return d;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
    // "d.ddddddddddddddddde+XX"
    d.digits.push_back(buffer[0]);
    const char* p = buffer + 2;
    while (*p >= '0' && *p <= '9') d.digits.push_back(*p++);
    d.exponent = std::atoi(p + 1) + 1;
    StripZeros(d);
    return d;
}

DecimalDigits DecimalDigits::FromCurrency(std::int64_t scaled) {
    DecimalDigits d;
    d.negative = scaled < 0;
    const std::uint64_t magnitude =
        d.negative ? 0ULL - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    d.digits = std::to_string(magnitude);
    d.exponent = static_cast<int>(d.digits.size()) - 4;
    StripZeros(d);
    return d;
}

void DecimalDigits::RoundToSignificant(int count) { CutDigits(*this, count); }

void DecimalDigits::RoundToDecimals(int decimals) {
    if (digits.empty()) return;
    CutDigits(*this, exponent + decimals);
}

// Plain digits: "123,45" or "0,00012"; `minDecimals` pads with zeros.
std::string PlainText(const DecimalDigits& d, int minDecimals, const FormatSettings& settings,
                      bool thousands) {
    std::string integer;
    std::string fraction;
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent > 0) {
        integer = d.digits.substr(0, std::min(n, d.exponent));
        integer.append(std::max(0, d.exponent - n), '0');
        if (n > d.exponent) fraction = d.digits.substr(d.exponent);
    } else {
        integer = "0";
        if (n > 0) fraction = std::string(-d.exponent, '0') + d.digits;
    }
    if (static_cast<int>(fraction.size()) < minDecimals)
        fraction.append(minDecimals - fraction.size(), '0');
    std::string out;
    if (thousands) {
        for (std::size_t i = 0; i < integer.size(); ++i) {
            out.push_back(integer[i]);
            const std::size_t rest = integer.size() - i - 1;
            if (rest > 0 && rest % 3 == 0) out += settings.ThousandSeparator;
        }
    } else {
        out = integer;
    }
    if (!fraction.empty()) {
        out.push_back(settings.DecimalSeparator);
        out += fraction;
    }
    return out;
}

// "1,5E-5" (minimal) or "1,50000000000000E+005" (fixed precision).
std::string ExponentText(const DecimalDigits& d, int precision, int expDigits, bool plusSign,
                         const FormatSettings& settings) {
    std::string mantissa = d.IsZero() ? std::string("0") : d.digits;
    if (precision > 0 && static_cast<int>(mantissa.size()) < precision) {
        mantissa.append(precision - mantissa.size(), '0');
    }
    std::string out(1, mantissa[0]);
    if (mantissa.size() > 1) {
        out.push_back(settings.DecimalSeparator);
        out.append(mantissa, 1, std::string::npos);
    }
    const int exp = d.IsZero() ? 0 : d.exponent - 1;
    out.push_back('E');
    if (exp < 0) {
        out.push_back('-');
    } else if (plusSign) {
        out.push_back('+');
    }
    std::string digits = std::to_string(std::abs(exp));
    if (static_cast<int>(digits.size()) < expDigits)
        digits.insert(0, expDigits - digits.size(), '0');
    return out + digits;
}

std::string Signed(const DecimalDigits& d, std::string text) {
    return d.negative && !d.IsZero() ? "-" + text : text;
}

std::string SpecialText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

std::string GeneralText(DecimalDigits d, int precision, int expDigits,
                        const FormatSettings& settings) {
    d.RoundToSignificant(precision);
    if (d.IsZero()) return "0";
    if (d.exponent > precision || d.exponent < -3) {
        return Signed(d, ExponentText(d, 0, expDigits, false, settings));
    }
    return Signed(d, PlainText(d, 0, settings, false));
}

std::string CurrencyText(const std::string& number, bool negative, const FormatSettings& s) {
    const std::string& c = s.CurrencyString;
    if (!negative) {
        switch (s.CurrencyFormat) {
            case 0:
                return c + number;
            case 1:
                return number + c;
            case 2:
                return c + " " + number;
            default:
                return number + " " + c;
        }
    }
    switch (s.NegCurrFormat) {
        case 0:
            return "(" + c + number + ")";
        case 1:
            return "-" + c + number;
        case 2:
            return c + "-" + number;
        case 3:
            return c + number + "-";
        case 4:
            return "(" + number + c + ")";
        case 5:
            return "-" + number + c;
        case 6:
            return number + "-" + c;
        case 7:
            return number + c + "-";
        case 9:
            return "-" + c + " " + number;
        case 10:
            return number + " " + c + "-";
        case 11:
            return c + " " + number + "-";
        case 12:
            return c + " -" + number;
        case 13:
            return number + "- " + c;
        case 14:
            return "(" + c + " " + number + ")";
        case 15:
            return "(" + number + " " + c + ")";
        default:
            return "-" + number + " " + c;
    }
}

std::string FloatText(const DecimalDigits& source, FloatFormat format, int precision, int digits,
                      const FormatSettings& settings) {
    DecimalDigits d = source;
    switch (format) {
        case FloatFormat::General:
            return GeneralText(d, precision, digits, settings);
        case FloatFormat::Exponent:
            d.RoundToSignificant(precision);
            return Signed(d, ExponentText(d, precision, digits, true, settings));
        case FloatFormat::Fixed:
        case FloatFormat::Number:
        case FloatFormat::Currency: {
            if (d.exponent > precision) return GeneralText(d, precision, 0, settings);
            d.RoundToSignificant(precision);
            d.RoundToDecimals(digits);
            const std::string number = PlainText(d, digits, settings, format != FloatFormat::Fixed);
            if (format == FloatFormat::Currency) {
                return CurrencyText(number, d.negative && !d.IsZero(), settings);
            }
            return Signed(d, number);
        }
    }
    return {};
}

// ---- FormatFloat ----

struct SectionLayout {
    int digitCount = 0;     // "0" and "#" placeholders
    int decimalIndex = -1;  // placeholders before the decimal point
    int firstZero = INT_MAX;
    int lastZero = 0;  // one past the last "0"
    bool thousands = false;
    bool scientific = false;
};

std::vector<std::string_view> SplitSections(std::string_view format) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';' && sections.size() < 2) {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

bool IsExponentAt(std::string_view s, std::size_t i) {
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

SectionLayout ScanSection(std::string_view s) {
    SectionLayout l;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = s.find(c, i + 1);
            i = close == std::string_view::npos ? s.size() : close;
        } else if (c == '0' || c == '#') {
            if (c == '0') {
                l.firstZero = std::min(l.firstZero, l.digitCount);
                l.lastZero = l.digitCount + 1;
            }
            ++l.digitCount;
        } else if (c == '.') {
            if (l.decimalIndex < 0) l.decimalIndex = l.digitCount;
        } else if (c == ',') {
            l.thousands = true;
        } else if (IsExponentAt(s, i) && !l.scientific) {
            l.scientific = true;
            i += 2;
            while (i < s.size() && s[i] == '0') ++i;
            --i;
        }
    }
    if (l.decimalIndex < 0) l.decimalIndex = l.digitCount;
    return l;
}

struct Rendered {
    std::string integer;   // digits for the places before the point
    std::string fraction;  // digits after the point, optional ones dropped
    int exponent = 0;
};

Rendered Render(DecimalDigits d, const SectionLayout& l) {
    Rendered r;
    const int decimals = l.digitCount - l.decimalIndex;
    const int n = [&] {
        if (l.scientific) {
            d.RoundToSignificant(std::max(1, l.digitCount));
            r.exponent = d.IsZero() ? 0 : d.exponent - l.decimalIndex;
            d.exponent = d.IsZero() ? 0 : l.decimalIndex;
        } else {
            d.RoundToDecimals(decimals);
        }
        return static_cast<int>(d.digits.size());
    }();
    if (d.exponent > 0) {
        r.integer = d.digits.substr(0, std::min(n, d.exponent));
        r.integer.append(std::max(0, d.exponent - n), '0');
    }
    for (int i = 0; i < decimals; ++i) {
        const int at = d.exponent + i;
        r.fraction.push_back(at >= 0 && at < n ? d.digits[at] : '0');
    }
    const int minInteger = l.firstZero < l.decimalIndex ? l.decimalIndex - l.firstZero : 0;
    if (static_cast<int>(r.integer.size()) < minInteger) {
        r.integer.insert(0, minInteger - r.integer.size(), '0');
    }
    const int minFraction = std::max(0, l.lastZero - l.decimalIndex);
    while (static_cast<int>(r.fraction.size()) > minFraction && r.fraction.back() == '0') {
        r.fraction.pop_back();
    }
    return r;
}

bool RendersZero(const Rendered& r) {
    return r.integer.find_first_not_of('0') == std::string::npos &&
           r.fraction.find_first_not_of('0') == std::string::npos;
}

std::string ApplySection(std::string_view s, const SectionLayout& l, const Rendered& r, bool minus,
                         const FormatSettings& settings) {
    std::string out = minus ? "-" : "";
    const int intCount = static_cast<int>(r.integer.size());
    int nextInt = 0;  // next digit of r.integer to write
    int placeholder = 0;
    bool pointDone = false;
    auto putIntegerDigits = [&](int upTo) {
        for (; nextInt < upTo; ++nextInt) {
            out.push_back(r.integer[nextInt]);
            const int rest = intCount - nextInt - 1;
            if (l.thousands && rest > 0 && rest % 3 == 0) out += settings.ThousandSeparator;
        }
    };
    auto putPoint = [&] {
        if (pointDone) return;
        putIntegerDigits(intCount);
        if (!r.fraction.empty()) out.push_back(settings.DecimalSeparator);
        pointDone = true;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = s.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close;
            out.append(s.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '0' || c == '#') {
            if (placeholder < l.decimalIndex) {
                // Place value counts down to 1; digits beyond the placeholders
                // go out with the first one.
                const int place = l.decimalIndex - placeholder;
                putIntegerDigits(intCount - place + 1);
            } else {
                putPoint();
                const int index = placeholder - l.decimalIndex;
                if (index < static_cast<int>(r.fraction.size())) out.push_back(r.fraction[index]);
            }
            ++placeholder;
            if (placeholder == l.decimalIndex) putIntegerDigits(intCount);
        } else if (c == '.') {
            if (placeholder >= l.decimalIndex) putPoint();
        } else if (c == ',') {
            // Only switches the thousands separator on.
        } else if (l.scientific && IsExponentAt(s, i)) {
            putPoint();
            out.push_back(c);
            const bool plus = s[i + 1] == '+';
            i += 2;
            int zeros = 0;
            while (i < s.size() && s[i] == '0') {
                ++zeros;
                ++i;
            }
            --i;
            if (r.exponent < 0) {
                out.push_back('-');
            } else if (plus) {
                out.push_back('+');
            }
            std::string digits = std::to_string(std::abs(r.exponent));
            const int width = std::min(zeros, 4);
            if (static_cast<int>(digits.size()) < width)
                digits.insert(0, width - digits.size(), '0');
            out += digits;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Empty when the general form stands in: an empty first section, or more
// than 18 integer digits for a pattern without exponent.
std::optional<std::string> FormatDigits(std::string_view format, const DecimalDigits& value,
                                        const FormatSettings& settings) {
    const std::vector<std::string_view> sections = SplitSections(format);
    auto has = [&](std::size_t i) { return i < sections.size() && !sections[i].empty(); };
    std::size_t index = 0;
    if (value.IsZero()) {
        if (has(2)) index = 2;
    } else if (value.negative && has(1)) {
        index = 1;
    }
    if (sections[0].empty()) return std::nullopt;
    SectionLayout layout = ScanSection(sections[index]);
    if (!layout.scientific && value.exponent > 18) return std::nullopt;
    Rendered rendered = Render(value, layout);
    const bool zero = RendersZero(rendered);
    if (zero && !value.IsZero()) {
        // A value that rounds to zero takes the zero section, else the first.
        const std::size_t zeroIndex = has(2) ? 2 : 0;
        if (zeroIndex != index) {
            index = zeroIndex;
            layout = ScanSection(sections[index]);
            rendered = Render(DecimalDigits{}, layout);
        }
    }
    // Section 0 stands for negatives with a minus; zero shows none.
    const bool minus = index == 0 && value.negative && !zero;
    return ApplySection(sections[index], layout, rendered, minus, settings);
}

// ---- Reading ----

// Delphi's TextToFloat: blanks, sign, digits with one decimal separator
// (a separator alone reads as 0), an optional exponent whose digits may be
// missing ("1E" is 1) and stop at 500, blanks. Builds the C form for from_chars.
bool ToCNumber(std::string_view text, char decimalSeparator, std::string& out) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t end = text.size();
    while (end > i && text[end - 1] == ' ') --end;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') out.push_back('-');
        ++i;
    }
    out.push_back('0');
    const std::size_t start = i;
    while (i < end && text[i] >= '0' && text[i] <= '9') out.push_back(text[i++]);
    if (i < end && text[i] == decimalSeparator) {
        out.push_back('.');
        ++i;
        while (i < end && text[i] >= '0' && text[i] <= '9') out.push_back(text[i++]);
    }
    if (i == start) return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        int exponent = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9' && exponent < 500) {
            exponent = exponent * 10 + (text[i++] - '0');
        }
        out += negative ? "e-" : "e";
        out += std::to_string(exponent);
    }
    return i == end;
}

[[noreturn]] void ThrowNotFloat(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

}  // namespace

std::string FloatToStr(double value, const FormatSettings& settings) {
    return FloatToStrF(value, FloatFormat::General, 15, 0, settings);
}

std::string FloatToStrF(double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& settings) {
    if (!std::isfinite(value)) return SpecialText(value);
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, format == FloatFormat::Exponent ? 4 : 18);
    return FloatText(DecimalDigits::FromDouble(value), format, precision, digits, settings);
}

std::string FormatFloat(std::string_view format, double value, const FormatSettings& settings) {
    if (!std::isfinite(value)) return SpecialText(value);
    std::optional<std::string> text =
        FormatDigits(format, DecimalDigits::FromDouble(value), settings);
    return text ? *std::move(text) : FloatToStr(value, settings);
}

bool TryStrToFloat(std::string_view text, double& value, const FormatSettings& settings) {
    std::string c;
    if (!ToCNumber(text, settings.DecimalSeparator, c)) return false;
    double parsed = 0;
    const auto [ptr, ec] = std::from_chars(c.data(), c.data() + c.size(), parsed);
    if (ec != std::errc() || ptr != c.data() + c.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view text, const FormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(text, value, settings)) ThrowNotFloat(text);
    return value;
}

std::string CurrToStr(Currency value, const FormatSettings& settings) {
    const DecimalDigits d = DecimalDigits::FromCurrency(value.Scaled);
    if (d.IsZero()) return "0";
    return Signed(d, PlainText(d, 0, settings, false));
}

std::string FormatCurr(std::string_view format, Currency value, const FormatSettings& settings) {
    std::optional<std::string> text =
        FormatDigits(format, DecimalDigits::FromCurrency(value.Scaled), settings);
    return text ? *std::move(text) : CurrToStr(value, settings);
}

bool TryStrToCurr(std::string_view text, Currency& value, const FormatSettings& settings) {
    std::string c;
    if (!ToCNumber(text, settings.DecimalSeparator, c)) return false;
    // Exact decimal reading: digits and the power of ten, then the scaled
    // integer rounded half to even at the fifth decimal.
    bool negative = false;
    std::string digits;
    int exponent = 0;  // value = digits × 10^exponent
    std::size_t i = 0;
    if (i < c.size() && c[i] == '-') {
        negative = true;
        ++i;
    }
    bool afterPoint = false;
    for (; i < c.size() && c[i] != 'e'; ++i) {
        if (c[i] == '.') {
            afterPoint = true;
            continue;
        }
        digits.push_back(c[i]);
        if (afterPoint) --exponent;
    }
    if (i < c.size()) {
        int e = 0;
        const char* first = c.data() + i + 1;
        if (*first == '+') ++first;
        if (std::from_chars(first, c.data() + c.size(), e).ec != std::errc()) return false;
        if (e > 400 || e < -400) return e < 0 ? (value = Currency{}, true) : false;
        exponent += e;
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) {
        value = Currency{};
        return true;
    }
    const int shift = exponent + 4;  // scaled = digits × 10^shift
    const int keep = static_cast<int>(digits.size()) + std::min(shift, 0);
    if (keep + std::max(shift, 0) > 19) return false;
    std::string integer = keep > 0 ? digits.substr(0, keep) : std::string();
    integer.append(std::max(shift, 0), '0');
    const std::string dropped = keep >= 0 ? digits.substr(keep) : std::string(-keep, '0') + digits;
    std::uint64_t magnitude = 0;
    for (char ch : integer) magnitude = magnitude * 10 + static_cast<std::uint64_t>(ch - '0');
    if (!dropped.empty()) {
        const bool aboveHalf =
            dropped[0] > '5' ||
            (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
        const bool half = dropped[0] == '5' && !aboveHalf;
        if (aboveHalf || (half && (magnitude & 1))) ++magnitude;
    }
    const std::uint64_t limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    if (magnitude > limit) return false;
    value = Currency{negative ? static_cast<std::int64_t>(0ULL - magnitude)
                              : static_cast<std::int64_t>(magnitude)};
    return true;
}

Currency StrToCurr(std::string_view text, const FormatSettings& settings) {
    Currency value;
    if (!TryStrToCurr(text, value, settings)) ThrowNotFloat(text);
    return value;
}

}  // namespace qo::platform
