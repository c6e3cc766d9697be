#include "lib/version_text.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

TEST(VersionText, CompareVersions) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"V_1.2", "V_1.2.0.0", 0},
        {"1.2.0.0", "V_1.2.0.0", -2},
        {"V_1.2.0.0", "1.2", -2},
        {"V_1.2.0.0", "V_1.10.0.0", -1},  // numbers, not text
        {"V_2", "V_1.9.9.9", 1},
        {"V_1.2.0.1", "V_1.2.0.0", 1},
        {"V_1.2.3.4.9", "V_1.2.3.4", 0},  // after the fourth part nothing counts
        {"V_65537", "V_1", 0},            // 16-bit parts
        {"V_1.x", "V_1", -2},
        {"V_1..2", "V_1", -2},
        {"V_", "V_0", -2},
        {"v_1", "V_1", -2},
        {"V_-1", "V_1", -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(VersionText, ParseVersion) {
    EXPECT_EQ(ParseVersion("V_1.2.0.3"), (VersionParts{1, 2, 0, 3}));
    EXPECT_EQ(ParseVersion("V_7"), (VersionParts{7, 0, 0, 0}));
    EXPECT_FALSE(ParseVersion("V_1.2.").has_value());
}

}  // namespace
}  // namespace qo::lib
