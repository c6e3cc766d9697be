#include "lib/pesel_nip.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

// Day numbers counted from 1899-12-30.
constexpr double k2002_07_08 = 37445;
constexpr double k1985_03_15 = 31121;
constexpr double k1899_01_01 = -363;
constexpr double k2000_02_29 = 36585;
constexpr double k2150_12_31 = 91677;

TEST(PeselNip, PeselToBirthDate) {
    struct Case {
        const char* name;
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"2000s, eleven digits", "02270812345", k2002_07_08},
        {"2000s, seven digits", "0227081", k2002_07_08},
        {"six digits", "022708", k2002_07_08},
        {"1900s", "85031512345", k1985_03_15},
        {"1800s", "99810112345", k1899_01_01},
        {"2100s", "50523112345", k2150_12_31},
        {"leap day", "00222912345", k2000_02_29},
        {"blanks trimmed", "  022708  ", k2002_07_08},
        {"a letter", "0227O812345", 0},
        {"too short", "02270", 0},
        {"too long", "022708123456", 0},
        {"no such day", "01223012345", 0},
        {"month outside every century", "85131512345", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PeselToBirthDate(c.text), c.expected) << c.name;
}

TEST(PeselNip, GetIdNumberKind) {
    struct Case {
        const char* text;
        int kind;
    };
    const Case cases[] = {
        {"", 0},
        {"02270812345", 3},  // PESEL shape, check digit not verified
        {"12345", 1},
        {"1234567890", 2},     // NIP
        {"123-456-78-90", 2},  // NIP in groups
        {"PL1234567890", 2},   // country prefix
        {"PL123-456-78-90", 2},
        {"ŁÓ1234567890", 2},  // any two leading characters
        {"123-45-67-890", 2},
        {"12-34-56-78-9", 1},  // four dashes
        {"1234567890123", 1},  // thirteen digits, no dashes
        {"123456789", 1},
        {"12345678901a", 1},
        {"PL02270812345", 1},
        {"123 456 78 90", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetIdNumberKind(c.text), c.kind) << c.text;
}

}  // namespace
}  // namespace qo::lib
