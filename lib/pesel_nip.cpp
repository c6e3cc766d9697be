#include "lib/pesel_nip.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/codepage.h"
#include "platform/text_trim.h"

namespace qo::lib {

using platform::Trim;

namespace {

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

std::u32string CodePoints(std::string_view text) {
    std::u32string out;
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(platform::NextUtf8CodePoint(text, pos));
    return out;
}

bool IsNipShape(std::u32string_view s) {
    if (s.size() == 10) return std::all_of(s.begin(), s.end(), IsDigit);
    if (s.size() == 13)
        return std::all_of(s.begin(), s.end(), [](char32_t c) { return IsDigit(c) || c == '-'; }) &&
               std::count(s.begin(), s.end(), U'-') == 3;
    return false;
}

}  // namespace

platform::TDateTime PeselToBirthDate(std::string_view text) {
    const std::string digits = Trim(text);
    if (digits.size() < 6 || digits.size() > 11 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const auto pair = [&](std::size_t at) {
        return (digits[at] - '0') * 10 + (digits[at + 1] - '0');
    };
    int year = pair(0);
    int month = pair(2);
    const int day = pair(4);
    struct Century {
        int monthOffset;
        int base;
    };
    constexpr Century kCenturies[] = {{0, 1900}, {20, 2000}, {40, 2100}, {60, 2200}, {80, 1800}};
    int base = 1900;
    for (const Century& c : kCenturies) {
        if (month >= c.monthOffset + 1 && month <= c.monthOffset + 12) {
            month -= c.monthOffset;
            base = c.base;
            break;
        }
    }
    year += base;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year),
                              std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) return 0;
    const year_month_day epoch{std::chrono::year(1899), std::chrono::month(12),
                               std::chrono::day(30)};
    return static_cast<platform::TDateTime>((sys_days(date) - sys_days(epoch)).count());
}

int GetIdNumberKind(std::string_view text) {
    if (text.empty()) return 0;
    const std::u32string s = CodePoints(text);
    if (s.size() == 11 && std::all_of(s.begin(), s.end(), IsDigit)) return 3;
    const std::u32string_view view(s);
    if (IsNipShape(view) || (s.size() > 2 && IsNipShape(view.substr(2)))) return 2;
    return 1;
}

}  // namespace qo::lib
