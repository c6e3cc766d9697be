#include "platform/date_time.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/convert_error.h"

namespace qo::platform {
namespace {

TEST(DateTime, EncodeDecodeRoundTrip) {
    struct Case {
        int year, month, day;
        double serial;
        int dayOfWeek;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 7},    {1900, 1, 1, 2, 2},         {2000, 1, 1, 36526, 7},
        {2020, 2, 29, 43890, 7}, {2020, 3, 15, 43905, 1},    {1899, 12, 29, -1, 6},
        {1, 1, 1, -693593, 2},   {9999, 12, 31, 2958465, 6},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial) << name;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(y, c.year) << name;
        EXPECT_EQ(m, c.month) << name;
        EXPECT_EQ(d, c.day) << name;
        EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek) << name;
    }
    struct Invalid {
        int year, month, day;
    };
    for (const Invalid& c : {Invalid{2021, 2, 29}, Invalid{1900, 2, 29}, Invalid{0, 1, 1},
                             Invalid{2020, 13, 1}, Invalid{2020, 4, 31}, Invalid{10000, 1, 1}}) {
        TDateTime out = 0;
        EXPECT_FALSE(TryEncodeDate(c.year, c.month, c.day, out)) << c.year << "-" << c.month;
    }
    EXPECT_THROW(EncodeDate(2021, 2, 29), EConvertError);
}

TEST(DateTime, TimeOfDay) {
    int h, n, s, ms;
    DecodeTime(EncodeTime(14, 7, 9, 45), h, n, s, ms);
    EXPECT_EQ((std::vector<int>{h, n, s, ms}), (std::vector<int>{14, 7, 9, 45}));
    // A negative value counts the fraction forward from its day: -1.25 is
    // 1899-12-29 06:00.
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(DayOf(-1.25), 29);
    // Less than half a millisecond before midnight is the next day.
    const TDateTime almost = 43905.0 + (kMSecsPerDay - 0.4) / kMSecsPerDay;
    DecodeTime(almost, h, n, s, ms);
    EXPECT_EQ(h + n + s + ms, 0);
    EXPECT_EQ(DayOf(almost), 16);
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(EncodeTime(24, 0, 0, 0), 1.0);
    TDateTime out = 0;
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 1, out));
    EXPECT_FALSE(TryEncodeTime(12, 60, 0, 0, out));
    EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
}

TEST(DateTime, IncMonthKeepsDayWithinMonth) {
    struct Case {
        const char* name;
        TDateTime from;
        int months;
        TDateTime expected;
    };
    const Case cases[] = {
        {"into a short month", EncodeDate(2020, 1, 31), 1, EncodeDate(2020, 2, 29)},
        {"backwards", EncodeDate(2020, 3, 31), -1, EncodeDate(2020, 2, 29)},
        {"over a year end", EncodeDate(2020, 12, 15), 1, EncodeDate(2021, 1, 15)},
        {"more than a year back", EncodeDate(2020, 1, 15), -13, EncodeDate(2018, 12, 15)},
        {"keeps the time", EncodeDate(2020, 1, 31) + 0.5, 1, EncodeDate(2020, 2, 29) + 0.5},
    };
    for (const Case& c : cases) EXPECT_EQ(IncMonth(c.from, c.months), c.expected) << c.name;
}

TEST(FormatDateTime, DelphiTokens) {
    const TDateTime value = EncodeDateTime(2020, 3, 5, 14, 7, 9, 45);  // a Thursday
    FormatSettings dashes;
    dashes.DateSeparator = '-';
    dashes.TimeSeparator = '.';
    struct Case {
        const char* format;
        TDateTime value;
        const char* expected;
    };
    const Case cases[] = {
        {"dd.mm.yyyy", value, "05.03.2020"},
        {"d/m/yy", value, "5.3.20"},
        {"yyyy-mm-dd hh:nn:ss", value, "2020-03-05 14:07:09"},
        {"dd-MM-yyyy hh:nn:ss", value, "05-03-2020 14:07:09"},
        {"hh:mm", value, "14:07"},
        {"h:m", value, "14:7"},
        {"hh'h'mm", value, "14h07"},
        {"mm/dd hh:mm", value, "03.05 14:07"},
        {"ddd dddd", value, "Cz czwartek"},
        {"mmm mmmm", value, "mar marzec"},
        {"z zzz", value, "45 045"},
        {"h:nn am/pm", value, "2:07 pm"},
        {"h:nn AM/PM", value, "2:07 PM"},
        {"h a/p", value, "2 p"},
        {"h:nn am/pm", EncodeTime(0, 30, 0, 0), "12:30 am"},
        {"am/pm h", value, "pm 2"},
        {"c", EncodeDate(2020, 3, 5) + 45.0 / kMSecsPerDay, "05.03.2020 00:00:00"},
        {"c", value, "05.03.2020 14:07:09"},
        {"c", EncodeDate(2020, 3, 5), "05.03.2020"},
        {"", value, "05.03.2020 14:07:09"},
        {"ddddd", value, "05.03.2020"},
        {"dddddd", value, "5 marzec 2020"},
        {"t|tt", value, "14:07|14:07:09"},
        {"'dzień' d", value, "dzień 5"},
        {"\"yyyy\" yyyy", value, "yyyy 2020"},
        {"yyyy", EncodeDate(33, 1, 1), "0033"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format;
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", value, dashes), "05-03-2020 14.07");
    EXPECT_EQ(DateTimeToStr(value), "05.03.2020 14:07:09");
    EXPECT_EQ(TimeToStr(value), "14:07:09");
}

class StrToDateTest : public ::testing::Test {
protected:
    VirtualClock clock_{EncodeDate(2026, 6, 1)};
    ScopedClock installed_{clock_};
};

TEST_F(StrToDateTest, ShortDateOrderAndTwoDigitYears) {
    FormatSettings ymd;
    ymd.ShortDateFormat = "yyyy-MM-dd";
    ymd.DateSeparator = '-';
    FormatSettings currentCentury;
    currentCentury.TwoDigitYearCenturyWindow = 0;
    const FormatSettings polish;
    struct Case {
        const char* text;
        const FormatSettings* settings;
        bool ok;
        TDateTime expected;
    };
    const Case cases[] = {
        {"15.03.2020", &polish, true, EncodeDate(2020, 3, 15)},
        {" 5.3.2020 ", &polish, true, EncodeDate(2020, 3, 5)},
        {"15.03.2020.", &polish, true, EncodeDate(2020, 3, 15)},
        {"15.03", &polish, true, EncodeDate(2026, 3, 15)},
        {"15.03.20", &polish, true, EncodeDate(2020, 3, 15)},
        {"15.03.30", &polish, true, EncodeDate(2030, 3, 15)},
        {"15.03.31", &polish, true, EncodeDate(1931, 3, 15)},
        {"01.01.00", &polish, true, EncodeDate(2000, 1, 1)},
        {"01.01.99", &polish, true, EncodeDate(1999, 1, 1)},
        {"15.03.999", &polish, true, EncodeDate(999, 3, 15)},
        {"15.03.31", &currentCentury, true, EncodeDate(2031, 3, 15)},
        {"2020-03-15", &ymd, true, EncodeDate(2020, 3, 15)},
        {"20-3-15", &ymd, true, EncodeDate(2020, 3, 15)},
        {"31.02.2020", &polish, false, 0},
        {"2020-03-15", &polish, false, 0},
        {"15/03/2020", &polish, false, 0},
        {"15.03.2020x", &polish, false, 0},
        {"15.03.12345", &polish, false, 0},
        {"15", &polish, false, 0},
        {"", &polish, false, 0},
    };
    for (const Case& c : cases) {
        TDateTime date = -1;
        EXPECT_EQ(TryStrToDate(c.text, date, *c.settings), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(date, c.expected) << c.text;
        }
    }
    // The window moves with the current year.
    clock_.SetNow(EncodeDate(2090, 1, 1));
    EXPECT_EQ(StrToDate("01.01.95"), EncodeDate(1995, 1, 1));
    EXPECT_EQ(StrToDate("01.01.94"), EncodeDate(2094, 1, 1));
    try {
        StrToDate("x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid date");
    }
}

TEST_F(StrToDateTest, TimesAndDateTimes) {
    struct Case {
        const char* text;
        bool ok;
        TDateTime expected;
    };
    const Case times[] = {
        {"14:07", true, EncodeTime(14, 7, 0, 0)},
        {"14:07:09", true, EncodeTime(14, 7, 9, 0)},
        {"14:07:09,045", true, EncodeTime(14, 7, 9, 45)},
        {"2:07 PM", true, EncodeTime(14, 7, 0, 0)},
        {"12:00 am", true, 0.0},
        {"13:00 PM", false, 0},
        {"25:00", false, 0},
        {"14:60", false, 0},
        {"14:", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : times) {
        TDateTime t = -1;
        EXPECT_EQ(TryStrToTime(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t, c.expected) << c.text;
        }
    }
    const Case dateTimes[] = {
        {"15.03.2020 14:07:09", true, EncodeDateTime(2020, 3, 15, 14, 7, 9, 0)},
        {"15.03.2020", true, EncodeDate(2020, 3, 15)},
        {"14:07", true, EncodeTime(14, 7, 0, 0)},
        {"15.03.2020 x", false, 0},
    };
    for (const Case& c : dateTimes) {
        TDateTime t = -1;
        EXPECT_EQ(TryStrToDateTime(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t, c.expected) << c.text;
        }
    }
    EXPECT_THROW(StrToTime("x"), EConvertError);
    EXPECT_THROW(StrToDateTime("x"), EConvertError);
}

}  // namespace
}  // namespace qo::platform
