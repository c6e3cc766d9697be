/*
 * Tests whether a text has the written form of a schema type, using small scanners that share a
 * cursor. A scanner reads from pos and moves it past what it accepts, so scanners can be chained,
 * and the public function demands that pos ends at the end of the text. After a false result pos
 * may stand anywhere, so the caller has to give up. Nothing is trimmed, and types without a rule
 * of their own accept any text.
 */
#include "formmodel/xsd/xsd_lexical.h"

#include "platform/date_time.h"

namespace qo::formmodel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits at `pos`; false when there is none.
bool Digits(std::string_view s, std::size_t& pos, std::size_t& count) {
    const std::size_t start = pos;
    while (pos < s.size() && IsDigit(s[pos])) ++pos;
    count = pos - start;
    return count > 0;
}

// Exactly two digits at `pos`, as a number.
bool TwoDigits(std::string_view s, std::size_t& pos, int& value) {
    if (pos + 2 > s.size() || !IsDigit(s[pos]) || !IsDigit(s[pos + 1])) return false;
    value = (s[pos] - '0') * 10 + (s[pos + 1] - '0');
    pos += 2;
    return true;
}

bool Expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

void Sign(std::string_view s, std::size_t& pos, bool plusAllowed) {
    if (pos < s.size() && (s[pos] == '-' || (plusAllowed && s[pos] == '+'))) ++pos;
}

bool IsInteger(std::string_view s) {
    std::size_t pos = 0, count = 0;
    Sign(s, pos, true);
    return Digits(s, pos, count) && pos == s.size();
}

// [+-]? digits with an optional fraction, at least one digit in all.
bool Decimal(std::string_view s, std::size_t& pos) {
    std::size_t whole = 0, fraction = 0;
    Sign(s, pos, true);
    // The result is ignored because either side of the point may be empty: "5." and ".5" pass,
    // while "." fails on the sum.
    Digits(s, pos, whole);
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        Digits(s, pos, fraction);
    }
    return whole + fraction > 0;
}

bool IsDecimal(std::string_view s) {
    std::size_t pos = 0;
    return Decimal(s, pos) && pos == s.size();
}

bool IsFloating(std::string_view s) {
    // The special names are compared whole; "+INF" falls through and fails for want of digits.
    if (s == "INF" || s == "-INF" || s == "NaN") return true;
    std::size_t pos = 0, count = 0;
    if (!Decimal(s, pos)) return false;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        Sign(s, pos, true);
        // An exponent mark needs digits after it, so "1e" fails and "1E-5" passes.
        if (!Digits(s, pos, count)) return false;
    }
    return pos == s.size();
}

// '-'? followed by four or more digits, no leading zero beyond four, and never year 0000.
bool Year(std::string_view s, std::size_t& pos, long long& year) {
    Sign(s, pos, false);
    const std::size_t start = pos;
    std::size_t count = 0;
    if (!Digits(s, pos, count) || count < 4 || (count > 4 && s[start] == '0')) return false;
    year = 0;
    // Stopping at a million prevents overflow on long digit runs. "12345678" ends as 1234567,
    // still non-zero and above 9999, which is all the callers need.
    for (std::size_t k = start; k < pos && year < 1000000; ++k) year = year * 10 + (s[k] - '0');
    return year != 0;
}

bool Date(std::string_view s, std::size_t& pos) {
    long long year = 0;
    int month = 0, day = 0;
    if (!Year(s, pos, year) || !Expect(s, pos, '-') || !TwoDigits(s, pos, month) ||
        !Expect(s, pos, '-') || !TwoDigits(s, pos, day))
        return false;
    if (month < 1 || month > 12 || day < 1) return false;
    // Years outside the calendar's range are checked against the longest month.
    const bool plainYear = s[0] != '-' && year <= 9999;
    // "2023-02-29" is refused, but "12023-02-29" passes, since February is allowed 29 days there
    // and other months 31.
    const int days =
        plainYear ? platform::DaysInAMonth(static_cast<int>(year), month) : (month == 2 ? 29 : 31);
    return day <= days;
}

bool Time(std::string_view s, std::size_t& pos) {
    int hour = 0, minute = 0, second = 0;
    if (!TwoDigits(s, pos, hour) || !Expect(s, pos, ':') || !TwoDigits(s, pos, minute) ||
        !Expect(s, pos, ':') || !TwoDigits(s, pos, second))
        return false;
    std::size_t count = 0;
    // The fraction is optional, but a point must be followed by a digit, so "12:00:00." fails.
    if (pos < s.size() && s[pos] == '.' && (++pos, !Digits(s, pos, count))) return false;
    // Hour 24 and second 60 are refused.
    return hour < 24 && minute < 60 && second < 60;
}

}  // namespace

bool IsXSDLexicalForm(TXSDType Type, std::string_view Text) {
    std::size_t pos = 0;
    switch (Type) {
        case TXSDType::txsdBoolean:
            return Text == "true" || Text == "false" || Text == "1" || Text == "0";
        case TXSDType::txsdDecimal:
            return IsDecimal(Text);
        case TXSDType::txsdFloat:
        case TXSDType::txsdDouble:
            return IsFloating(Text);
        case TXSDType::txsdDate:
            // The end check also refuses a time zone suffix such as "Z".
            return Date(Text, pos) && pos == Text.size();
        case TXSDType::txsdTime:
            return Time(Text, pos) && pos == Text.size();
        case TXSDType::txsdDateTime:
            return Date(Text, pos) && Expect(Text, pos, 'T') && Time(Text, pos) &&
                   pos == Text.size();
        case TXSDType::txsdGYear: {
            long long year = 0;
            return Year(Text, pos, year) && pos == Text.size();
        }
        case TXSDType::txsdGMonth: {
            int month = 0;
            // The form is "--05"; the length test rules out anything after the month.
            return Text.size() == 4 && Expect(Text, pos, '-') && Expect(Text, pos, '-') &&
                   TwoDigits(Text, pos, month) && month >= 1 && month <= 12;
        }
        default:
            // Relies on the enum order: the types from txsdInteger to txsdPositiveInteger must
            // stay adjacent. Only the form is tested, not the range, so "-5" passes even for
            // txsdPositiveInteger.
            if (Type >= TXSDType::txsdInteger && Type <= TXSDType::txsdPositiveInteger)
                return IsInteger(Text);
            return true;
    }
}

}  // namespace qo::formmodel
