#include "platform/int_format.h"

#include <gtest/gtest.h>

#include "platform/convert_error.h"

namespace qo::platform {
namespace {

TEST(StrToInt, DelphiRules) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {
        {"12", true, 12},
        {"  12", true, 12},
        {"12 ", false, 0},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"+5", true, 5},
        {"", false, 0},
        {"-", false, 0},
        {"1.0", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        std::int32_t value = 99;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    std::int64_t wide = 0;
    EXPECT_TRUE(TryStrToInt64("9223372036854775807", wide));
    EXPECT_EQ(wide, 9223372036854775807);
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", wide));
    EXPECT_EQ(StrToIntDef("x", 7), 7);
    try {
        StrToInt("x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
}

TEST(IntToHex, PadsToDigits) {
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
    EXPECT_EQ(IntToHex(0, 0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
}

}  // namespace
}  // namespace qo::platform
