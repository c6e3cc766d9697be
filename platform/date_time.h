#pragma once

#include <string>
#include <string_view>

#include "platform/format_settings.h"

namespace qo::platform {

// Delphi's TDateTime: days since 1899-12-30 in the integer part, the time of
// day as a fraction. Negative values count back, the fraction still adding time.
using TDateTime = double;

inline constexpr int kHoursPerDay = 24;
inline constexpr int kMinsPerDay = kHoursPerDay * 60;
inline constexpr int kSecsPerDay = kMinsPerDay * 60;
inline constexpr int kMSecsPerDay = kSecsPerDay * 1000;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

// Years 1..9999. EncodeDate raises EConvertError "Invalid argument to date encode".
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeDate(int year, int month, int day);
// Hours 0..23 (24:00:00.000 too), minutes and seconds 0..59, ms 0..999.
// EncodeTime raises EConvertError "Invalid argument to time encode".
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

// Before 0001-01-01 the date parts are 0. A value far beyond the date range
// (or NaN) raises EConvertError "Invalid floating point operation", here and
// in everything that decodes dates.
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& msec);
// 1 is Sunday, 7 Saturday.
int DayOfWeek(TDateTime date);

int YearOf(TDateTime date);
int MonthOf(TDateTime date);
int DayOf(TDateTime date);
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
// The same day `months` months later, the last day of the month when shorter.
TDateTime IncMonth(TDateTime date, int months = 1);
TDateTime IncDay(TDateTime date, int days = 1);

// Delphi's FormatDateTime tokens: c, d, dd, ddd, dddd, ddddd, dddddd, m, mm, mmm, mmmm, yy, yyyy,
// h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p, ampm, "/" and ":" (the settings' separators),
// quoted text ('..' ".."); m or mm right after an h or hh token is minutes. An empty format is "c".
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const FormatSettings& settings = DefaultFormatSettings());
std::string DateToStr(TDateTime date, const FormatSettings& settings = DefaultFormatSettings());
std::string TimeToStr(TDateTime time, const FormatSettings& settings = DefaultFormatSettings());
// The date and, unless exactly midnight, a blank and the long time.
std::string DateTimeToStr(TDateTime value,
                          const FormatSettings& settings = DefaultFormatSettings());

// Dates are read as numbers in the order of the settings' ShortDateFormat,
// separated by its DateSeparator; a missing year is the current year and a
// year of one or two digits is placed by TwoDigitYearCenturyWindow. Failures
// raise EConvertError "'%s' is not a valid date" / "... valid time" /
// "... valid date and time".
bool TryStrToDate(std::string_view text, TDateTime& date,
                  const FormatSettings& settings = DefaultFormatSettings());
TDateTime StrToDate(std::string_view text,
                    const FormatSettings& settings = DefaultFormatSettings());
bool TryStrToTime(std::string_view text, TDateTime& time,
                  const FormatSettings& settings = DefaultFormatSettings());
TDateTime StrToTime(std::string_view text,
                    const FormatSettings& settings = DefaultFormatSettings());
bool TryStrToDateTime(std::string_view text, TDateTime& value,
                      const FormatSettings& settings = DefaultFormatSettings());
TDateTime StrToDateTime(std::string_view text,
                        const FormatSettings& settings = DefaultFormatSettings());

}  // namespace qo::platform
