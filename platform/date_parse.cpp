#include <cctype>
#include <string>

#include "platform/clock.h"
#include "platform/convert_error.h"
#include "platform/date_time.h"

namespace qo::platform {
namespace {

enum class DateOrder { MDY, DMY, YMD };

DateOrder OrderOf(std::string_view format) {
    for (char c : format) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
            case 'Y':
            case 'E':
                return DateOrder::YMD;
            case 'M':
                return DateOrder::MDY;
            case 'D':
                return DateOrder::DMY;
            default:
                break;
        }
    }
    return DateOrder::MDY;
}

// Delphi's ScanDate / ScanTime over one text.
class Scanner {
public:
    Scanner(std::string_view text, const FormatSettings& settings)
        : text_(text), settings_(settings) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    void Blanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }

    // At most four digits, as Delphi stops once the number reaches 1000.
    bool Number(int& value, int& length) {
        Blanks();
        std::size_t i = pos_;
        int n = 0;
        while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9' && n < 1000) {
            n = n * 10 + (text_[i] - '0');
            ++i;
        }
        if (i == pos_) return false;
        length = static_cast<int>(i - pos_);
        pos_ = i;
        value = n;
        return true;
    }

    bool Char(char c) {
        Blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool Word(std::string_view word) {
        if (word.empty()) return false;
        Blanks();
        if (text_.size() - pos_ < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(text_[pos_ + i])) !=
                std::tolower(static_cast<unsigned char>(word[i]))) {
                return false;
            }
        }
        pos_ += word.size();
        return true;
    }

    bool Date(TDateTime& date) {
        const DateOrder order = OrderOf(settings_.ShortDateFormat);
        const char sep = settings_.DateSeparator;
        int n1, n2, n3, l1, l2, l3;
        if (!(Number(n1, l1) && Char(sep) && Number(n2, l2))) return false;
        int y, m, d;
        if (Char(sep)) {
            if (!Number(n3, l3)) return false;
            int yearLength = l3;
            switch (order) {
                case DateOrder::MDY:
                    y = n3, m = n1, d = n2;
                    break;
                case DateOrder::DMY:
                    y = n3, m = n2, d = n1;
                    break;
                case DateOrder::YMD:
                    y = n1, m = n2, d = n3, yearLength = l1;
                    break;
            }
            if (yearLength <= 2) {
                const int window = settings_.TwoDigitYearCenturyWindow;
                const int base = YearOf(Now()) - window;
                y += base / 100 * 100;
                if (window > 0 && y < base) y += 100;
            }
        } else {
            y = YearOf(Now());
            if (order == DateOrder::DMY) {
                d = n1, m = n2;
            } else {
                m = n1, d = n2;
            }
        }
        Char(sep);
        Blanks();
        return TryEncodeDate(y, m, d, date);
    }

    bool Time(TDateTime& time) {
        int base = -1;
        if (Word(settings_.TimeAMString) || Word("AM")) {
            base = 0;
        } else if (Word(settings_.TimePMString) || Word("PM")) {
            base = 12;
        }
        if (base >= 0) Blanks();
        int hour, minute = 0, second = 0, msec = 0, length;
        if (!Number(hour, length)) return false;
        if (Char(settings_.TimeSeparator)) {
            if (!Number(minute, length)) return false;
            if (Char(settings_.TimeSeparator)) {
                if (!Number(second, length)) return false;
                if (Char(settings_.DecimalSeparator) && !Number(msec, length)) return false;
            }
        }
        if (base < 0) {
            if (Word(settings_.TimeAMString) || Word("AM")) {
                base = 0;
            } else if (Word(settings_.TimePMString) || Word("PM")) {
                base = 12;
            }
        }
        if (base >= 0) {
            if (hour == 0 || hour > 12) return false;
            if (hour == 12) hour = 0;
            hour += base;
        }
        Blanks();
        return TryEncodeTime(hour, minute, second, msec, time);
    }

private:
    std::string_view text_;
    const FormatSettings& settings_;
    std::size_t pos_ = 0;
};

[[noreturn]] void ThrowNot(std::string_view text, const char* what) {
    throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& date, const FormatSettings& settings) {
    Scanner scan(text, settings);
    TDateTime value = 0;
    if (!scan.Date(value) || !scan.AtEnd()) return false;
    date = value;
    return true;
}

TDateTime StrToDate(std::string_view text, const FormatSettings& settings) {
    TDateTime date = 0;
    if (!TryStrToDate(text, date, settings)) ThrowNot(text, "date");
    return date;
}

bool TryStrToTime(std::string_view text, TDateTime& time, const FormatSettings& settings) {
    Scanner scan(text, settings);
    TDateTime value = 0;
    if (!scan.Time(value) || !scan.AtEnd()) return false;
    time = value;
    return true;
}

TDateTime StrToTime(std::string_view text, const FormatSettings& settings) {
    TDateTime time = 0;
    if (!TryStrToTime(text, time, settings)) ThrowNot(text, "time");
    return time;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const FormatSettings& settings) {
    Scanner scan(text, settings);
    TDateTime date = 0;
    TDateTime time = 0;
    if (scan.Date(date) && (scan.AtEnd() || (scan.Time(time) && scan.AtEnd()))) {
        value = date >= 0 ? date + time : date - time;
        return true;
    }
    return TryStrToTime(text, value, settings);
}

TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings) {
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value, settings)) ThrowNot(text, "date and time");
    return value;
}

}  // namespace qo::platform
