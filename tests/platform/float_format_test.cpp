#include "platform/float_format.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/convert_error.h"

namespace qo::platform {
namespace {

FormatSettings WithPoint() {
    FormatSettings s;
    s.DecimalSeparator = '.';
    s.ThousandSeparator = "";
    return s;
}

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
    struct Case {
        const char* name;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "0"},
        {"sum with binary noise", 0.1 + 0.2, "0,3"},
        {"one third", 1.0 / 3.0, "0,333333333333333"},
        {"two thirds rounds up", 2.0 / 3.0, "0,666666666666667"},
        {"carry into a new digit", 0.9999999999999999, "1"},
        {"fifteen integer digits", 123456789012345.0, "123456789012345"},
        {"1E14 stays plain", 1e14, "100000000000000"},
        {"1E15 switches to exponent", 1e15, "1E15"},
        {"sixteen digits rounded", 1234567890123456.0, "1,23456789012346E15"},
        {"four decimals stay plain", 0.0001, "0,0001"},
        {"1E-5", 1e-5, "1E-5"},
        {"1.5E-5", 1.5e-5, "1,5E-5"},
        {"negative small", -1.5e-10, "-1,5E-10"},
        {"large", 1e100, "1E100"},
        {"negative", -12.5, "-12,5"},
        {"integer", 42.0, "42"},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"infinity", std::numeric_limits<double>::infinity(), "INF"},
        {"negative infinity", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.name;
    EXPECT_EQ(FloatToStr(3.14, WithPoint()), "3.14");
}

TEST(FloatToStrF, FixedNumberExponentCurrency) {
    struct Case {
        const char* name;
        double value;
        FloatFormat format;
        int precision;
        int digits;
        const char* expected;
    };
    const Case cases[] = {
        {"number with thousands", 1234567.5, FloatFormat::Number, 15, 2, "1\u00A0234\u00A0567,50"},
        {"fixed rounds half away", 1234.5, FloatFormat::Fixed, 15, 0, "1235"},
        {"fixed negative half", -0.125, FloatFormat::Fixed, 15, 2, "-0,13"},
        {"fixed rounding to zero has no sign", -0.001, FloatFormat::Fixed, 15, 2, "0,00"},
        {"exponent", 1234.5, FloatFormat::Exponent, 4, 2, "1,235E+03"},
        {"exponent negative power", 0.00015, FloatFormat::Exponent, 3, 1, "1,50E-4"},
        {"currency negative", -0.5, FloatFormat::Currency, 15, 2, "-0,50 zł"},
        {"currency positive", 1500.0, FloatFormat::Currency, 15, 2, "1\u00A0500,00 zł"},
        {"general with precision", 3.14159, FloatFormat::General, 3, 0, "3,14"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected) << c.name;
    }
}

TEST(FormatFloat, PatternsSectionsAndRounding) {
    struct Case {
        const char* name;
        const char* format;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"fixed decimals", "0.00", 1.0, "1,00"},
        {"binary noise", "0.00", 0.1 + 0.2, "0,30"},
        {"half away from zero", "0.00", 0.125, "0,13"},
        {"negative half away from zero", "0.00", -0.125, "-0,13"},
        {"integer half", "0", 2.5, "3"},
        {"integer negative half", "0", -2.5, "-3"},
        {"point five", "0", 0.5, "1"},
        {"optional decimals dropped", "#.##", 1024.0, "1024"},
        {"optional decimals kept", "#.##", 1.5, "1,5"},
        {"literal suffix", "#.## KB", 1025.0 / 1024.0, "1 KB"},
        {"empty for zero with hashes", "#", 0.0, ""},
        {"thousands", "#,##0.00", 1234567.891, "1\u00A0234\u00A0567,89"},
        {"thousands small", "#,##0", 999.0, "999"},
        {"padding zeros", "00000", 42.0, "00042"},
        {"digits around a literal", "00-00", 1234.0, "12-34"},
        {"excess digits before point", ".00", 12.5, "12,50"},
        {"no integer placeholder", ".00", 0.5, ",50"},
        {"eighteen integer digits", "0.00", 1e17, "100000000000000000,00"},
        {"more than eighteen digits go general", "0.00", 1e20, "1E20"},
        {"empty first section goes general", ";0", 2.5, "2,5"},
        {"quoted text", "'Kwota: '0.00' zł'", 3.5, "Kwota: 3,50 zł"},
        {"double-quoted semicolon", "\"a;b\"0", 5.0, "a;b5"},
        {"negative section", "0.00;(0.00);zero", -1.5, "(1,50)"},
        {"zero section", "0.00;(0.00);zero", 0.0, "zero"},
        {"positive section", "0.00;(0.00);zero", 1.5, "1,50"},
        {"empty negative section uses the first", "0.0;;zero", -1.5, "-1,5"},
        {"rounds to zero takes zero section", "0.0;-0.0;zero", 0.04, "zero"},
        {"rounds to zero shows no sign", "0.0", -0.04, "0,0"},
        {"negative rounding to zero takes the first section", "0.0;(0.0)", -0.04, "0,0"},
        {"scientific", "0.###E+00", 12345.0, "1,235E+04"},
        {"scientific negative exponent", "0.00E-0", 0.000123, "1,23E-4"},
        {"scientific positive without sign", "0.0E-00", 1500.0, "1,5E03"},
        {"scientific zero", "0.00E+00", 0.0, "0,00E+00"},
        {"empty format is general", "", 2.5, "2,5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.name;
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, WithPoint()), "1234.50");
}

TEST(StrToFloat, ReadsWithTheSettingsSeparator) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case polish[] = {
        {"1,5", true, 1.5},  {" 1,5 ", true, 1.5}, {"-2,5E3", true, -2500.0}, {"+7", true, 7.0},
        {",5", true, 0.5},   {"5,", true, 5.0},    {"1e-2", true, 0.01},      {"1.5", false, 0},
        {"1 000", false, 0}, {"", false, 0},       {"  ", false, 0},          {"abc", false, 0},
        {"1e", true, 1.0},   {"1E+", true, 1.0},   {",", true, 0.0},          {"-", false, 0},
        {"1,5,0", false, 0}, {"1e999", false, 0},  {"1e5000", false, 0},      {"e5", false, 0},
    };
    for (const Case& c : polish) {
        double value = -1;
        EXPECT_EQ(TryStrToFloat(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_DOUBLE_EQ(StrToFloat("1.25", WithPoint()), 1.25);
    EXPECT_THROW(StrToFloat("1,25", WithPoint()), EConvertError);
    try {
        StrToFloat("x1");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x1' is not a valid floating point value");
    }
}

TEST(Currency, TextRoundTrip) {
    struct Case {
        const char* name;
        std::int64_t scaled;
        const char* text;
    };
    const Case cases[] = {
        {"zero", 0, "0"},
        {"one and a half", 15000, "1,5"},
        {"smallest unit", -1, "-0,0001"},
        {"largest", 9223372036854775807, "922337203685477,5807"},
        {"smallest", -9223372036854775807 - 1, "-922337203685477,5808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CurrToStr(Currency::FromScaled(c.scaled)), c.text) << c.name;
        EXPECT_EQ(StrToCurr(c.text).Scaled, c.scaled) << c.name;
    }
    // Exact decimal reading, halves to even at the fifth decimal.
    EXPECT_EQ(StrToCurr("1,23455").Scaled, 12346);
    EXPECT_EQ(StrToCurr("1,23445").Scaled, 12344);
    EXPECT_EQ(StrToCurr("1,234451").Scaled, 12345);
    EXPECT_EQ(StrToCurr("2,5E2").Scaled, 2500000);
    Currency out;
    EXPECT_FALSE(TryStrToCurr("1e20", out));
    EXPECT_FALSE(TryStrToCurr("922337203685477,5808", out));
    EXPECT_EQ(FormatCurr("#,##0.00", Currency::FromScaled(12345678)), "1\u00A0234,57");
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).Scaled, 3000);
    EXPECT_EQ(Currency::FromDouble(1.00005).Scaled, 10001);  // the double lies above the half
    EXPECT_EQ(Currency::FromDouble(0.03125).Scaled, 312);    // exact halves go to even
    EXPECT_EQ(Currency::FromDouble(0.09375).Scaled, 938);
    EXPECT_EQ(Currency::FromDouble(-2.5).Scaled, -25000);
}

}  // namespace
}  // namespace qo::platform
