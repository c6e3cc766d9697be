#include <cctype>
#include <cstdio>
#include <string>

#include "platform/date_time.h"

namespace qo::platform {
namespace {

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
    }
    return true;
}

// Delphi's DateTimeToString, token by token.
class DateTimeWriter {
public:
    DateTimeWriter(TDateTime value, const FormatSettings& settings)
        : value_(value), settings_(settings) {
        DecodeDate(value, year_, month_, day_);
        DecodeTime(value, hour_, minute_, second_, msec_);
    }

    std::string Write(std::string_view format) {
        Append(format.empty() ? std::string_view("C") : format, 0);
        return std::move(out_);
    }

private:
    void Number(int value, int width) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
        out_ += buffer;
    }

    // 12-hour clock when an am/pm specifier follows before the next "h".
    static bool TwelveHour(std::string_view format, std::size_t from) {
        char quote = 0;
        for (std::size_t p = from; p < format.size(); ++p) {
            const char c = format[p];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == 'a' || c == 'A') {
                return StartsWithNoCase(format, p, "am/pm") || StartsWithNoCase(format, p, "a/p") ||
                       StartsWithNoCase(format, p, "ampm");
            } else if (c == 'h' || c == 'H') {
                return false;
            } else if (c == '\'' || c == '"') {
                quote = c;
            }
        }
        return false;
    }

    int WeekDay() const { return DayOfWeek(value_) - 1; }

    void Append(std::string_view format, int level) {
        char lastToken = ' ';
        bool twelveHour = false;  // an am/pm specifier came before
        std::size_t i = 0;
        while (i < format.size()) {
            const char start = format[i++];
            char token = static_cast<char>(std::toupper(static_cast<unsigned char>(start)));
            if (!(token >= 'A' && token <= 'Z')) token = start;
            if (token >= 'A' && token <= 'Z') {
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            int count = 1;
            auto takeCount = [&] {
                while (i < format.size() && format[i] == start) {
                    ++count;
                    ++i;
                }
            };
            switch (token) {
                case 'Y':
                    takeCount();
                    if (count <= 2) {
                        Number(year_ % 100, 2);
                    } else {
                        Number(year_, 4);
                    }
                    break;
                case 'M':
                    takeCount();
                    if (count <= 2) {
                        Number(month_, count);
                    } else if (month_ >= 1) {
                        out_ += count == 3 ? settings_.ShortMonthNames[month_ - 1]
                                           : settings_.LongMonthNames[month_ - 1];
                    }
                    break;
                case 'D':
                    takeCount();
                    if (count <= 2) {
                        Number(day_, count);
                    } else if (count == 3) {
                        out_ += settings_.ShortDayNames[WeekDay()];
                    } else if (count == 4) {
                        out_ += settings_.LongDayNames[WeekDay()];
                    } else if (level < 2) {
                        Append(count == 5 ? settings_.ShortDateFormat : settings_.LongDateFormat,
                               level + 1);
                    }
                    break;
                case 'H': {
                    takeCount();
                    int hour = hour_;
                    if (twelveHour || TwelveHour(format, i)) {
                        if (hour == 0) {
                            hour = 12;
                        } else if (hour > 12) {
                            hour -= 12;
                        }
                    }
                    Number(hour, count > 2 ? 2 : count);
                    break;
                }
                case 'N':
                    takeCount();
                    Number(minute_, count > 2 ? 2 : count);
                    break;
                case 'S':
                    takeCount();
                    Number(second_, count > 2 ? 2 : count);
                    break;
                case 'Z':
                    takeCount();
                    Number(msec_, count > 3 ? 3 : count);
                    break;
                case 'T':
                    takeCount();
                    if (level < 2) {
                        Append(count == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat,
                               level + 1);
                    }
                    break;
                case 'C':
                    takeCount();
                    if (level < 2) {
                        Append(settings_.ShortDateFormat, level + 1);
                        if (hour_ != 0 || minute_ != 0 || second_ != 0 || msec_ != 0) {
                            out_.push_back(' ');
                            Append(settings_.LongTimeFormat, level + 1);
                        }
                    }
                    break;
                case 'A': {
                    const std::size_t at = i - 1;
                    const bool pm = hour_ >= 12;
                    if (StartsWithNoCase(format, at, "am/pm")) {
                        out_.append(format.substr(pm ? at + 3 : at, 2));
                        i = at + 5;
                        twelveHour = true;
                    } else if (StartsWithNoCase(format, at, "a/p")) {
                        out_.push_back(format[pm ? at + 2 : at]);
                        i = at + 3;
                        twelveHour = true;
                    } else if (StartsWithNoCase(format, at, "ampm")) {
                        out_ += pm ? settings_.TimePMString : settings_.TimeAMString;
                        i = at + 4;
                        twelveHour = true;
                    } else if (StartsWithNoCase(format, at, "aaaa")) {
                        out_ += settings_.LongDayNames[WeekDay()];
                        i = at + 4;
                    } else if (StartsWithNoCase(format, at, "aaa")) {
                        out_ += settings_.ShortDayNames[WeekDay()];
                        i = at + 3;
                    } else {
                        out_.push_back(start);
                    }
                    break;
                }
                case '/':
                    if (settings_.DateSeparator != 0) out_.push_back(settings_.DateSeparator);
                    break;
                case ':':
                    if (settings_.TimeSeparator != 0) out_.push_back(settings_.TimeSeparator);
                    break;
                case '\'':
                case '"': {
                    const std::size_t close = format.find(start, i);
                    const std::size_t end = close == std::string_view::npos ? format.size() : close;
                    out_.append(format.substr(i, end - i));
                    i = end == format.size() ? end : end + 1;
                    break;
                }
                default:
                    out_.push_back(start);
                    break;
            }
        }
    }

    TDateTime value_;
    const FormatSettings& settings_;
    int year_, month_, day_, hour_, minute_, second_, msec_;
    std::string out_;
};

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const FormatSettings& settings) {
    return DateTimeWriter(value, settings).Write(format);
}

std::string DateToStr(TDateTime date, const FormatSettings& settings) {
    return FormatDateTime("ddddd", date, settings);
}

std::string TimeToStr(TDateTime time, const FormatSettings& settings) {
    return FormatDateTime("tt", time, settings);
}

std::string DateTimeToStr(TDateTime value, const FormatSettings& settings) {
    return FormatDateTime("c", value, settings);
}

}  // namespace qo::platform
