#include "platform/date_time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/convert_error.h"

namespace qo::platform {
namespace {

// Days from 0001-01-01 to 1899-12-30.
constexpr std::int64_t kDateDelta = 693594;

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Delphi's TTimeStamp: days since 0000-12-31 (1 is 0001-01-01) and
// milliseconds of the day, from the whole value rounded to milliseconds.
struct TimeStamp {
    std::int64_t date;
    int time;
};

TimeStamp ToTimeStamp(TDateTime value) {
    const long double total = std::rintl(static_cast<long double>(value) * kMSecsPerDay);
    // Far beyond year 9999 or not a number: the x87 would fault here too.
    if (!(std::fabs(total) < 9.0e18L)) throw EConvertError("Invalid floating point operation");
    const std::int64_t ms = static_cast<std::int64_t>(total);
    const std::int64_t magnitude = ms < 0 ? -ms : ms;
    std::int64_t days = magnitude / kMSecsPerDay;
    if (ms < 0) days = -days;
    return {days + kDateDelta, static_cast<int>(magnitude % kMSecsPerDay)};
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kMonthDays[IsLeapYear(year)][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInAMonth(year, month)) {
        return false;
    }
    std::int64_t days = day;
    for (int m = 1; m < month; ++m) days += DaysInAMonth(year, m);
    const std::int64_t y = year - 1;
    date = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + days - kDateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) {
        throw EConvertError("Invalid argument to date encode");
    }
    return date;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time) {
    const bool midnight = hour == 24 && minute == 0 && second == 0 && msec == 0;
    if (!midnight && (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
                      second > 59 || msec < 0 || msec > 999)) {
        return false;
    }
    time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, msec, time)) {
        throw EConvertError("Invalid argument to time encode");
    }
    return time;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, msec);
    return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    const std::int64_t stamp = ToTimeStamp(date).date;
    if (stamp <= 0) {
        year = month = day = 0;
        return;
    }
    std::int64_t t = stamp - 1;
    constexpr std::int64_t kD1 = 365, kD4 = kD1 * 4 + 1, kD100 = kD4 * 25 - 1,
                           kD400 = kD100 * 4 + 1;
    std::int64_t y = 1;
    y += (t / kD400) * 400;
    t %= kD400;
    std::int64_t n = t / kD100;
    t %= kD100;
    if (n == 4) {
        n = 3;
        t += kD100;
    }
    y += n * 100;
    y += (t / kD4) * 4;
    t %= kD4;
    n = t / kD1;
    t %= kD1;
    if (n == 4) {
        n = 3;
        t += kD1;
    }
    y += n;
    year = static_cast<int>(y);
    month = 1;
    while (t >= DaysInAMonth(year, month)) {
        t -= DaysInAMonth(year, month);
        ++month;
    }
    day = static_cast<int>(t) + 1;
}

void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& msec) {
    int ms = ToTimeStamp(time).time;
    hour = ms / 3600000;
    ms %= 3600000;
    minute = ms / 60000;
    ms %= 60000;
    second = ms / 1000;
    msec = ms % 1000;
}

int DayOfWeek(TDateTime date) {
    const std::int64_t stamp = ToTimeStamp(date).date;
    return static_cast<int>(((stamp % 7) + 7) % 7) + 1;
}

int YearOf(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return y;
}

int MonthOf(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return m;
}

int DayOf(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return d;
}

TDateTime DateOf(TDateTime value) { return std::trunc(value); }

TDateTime TimeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

TDateTime IncMonth(TDateTime date, int months) {
    int year, month, day;
    DecodeDate(date, year, month, day);
    int total = year * 12 + (month - 1) + months;
    year = total / 12;
    month = total % 12 + 1;
    day = std::min(day, DaysInAMonth(year, month));
    const TDateTime result = EncodeDate(year, month, day);
    const TDateTime time = TimeOf(date);
    return result >= 0 ? result + time : result - time;
}

TDateTime IncDay(TDateTime date, int days) { return date + days; }

}  // namespace qo::platform
