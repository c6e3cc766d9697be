#include "lib/param_switch.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

TEST(ParamSwitch, FindsSwitchesInOrderOfForms) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* switchName;
        int index;
        const char* value;
    };
    const Case cases[] = {
        {"name=value", {"x", "D=plik.ini"}, "D", 1, "plik.ini"},
        {"case ignored", {"d=plik.ini"}, "D", 0, "plik.ini"},
        {"dash form", {"-O=dane.dta"}, "o", 0, "dane.dta"},
        {"slash form", {"/serwer=1"}, "SERWER", 0, "1"},
        {"bare switch", {"a", "/serwer"}, "serwer", 1, ""},
        {"value form wins over a bare one earlier", {"D", "-D=x"}, "D", 1, "x"},
        {"plain form wins over dash form", {"-D=a", "D=b"}, "D", 1, "b"},
        {"value keeps later equals signs", {"D=a=b"}, "D", 0, "a=b"},
        {"prefix of a longer name is no match", {"DX=1", "-Dane"}, "D", -1, ""},
        {"absent", {"x", "y"}, "D", -1, ""},
        {"double dash is not a form", {"--D=1"}, "D", -1, ""},
        {"empty value", {"O="}, "O", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindParamSwitch(c.switchName, c.args), c.index) << c.name;
        EXPECT_EQ(GetParamSwitchValue(c.switchName, c.args), c.value) << c.name;
    }
}

TEST(ParamSwitch, ReadsTheProcessArguments) {
    // The test program runs with its own arguments (gtest filters from ctest); none is ours.
    for (const std::string& arg : CommandLineArguments()) EXPECT_FALSE(arg.empty());
    EXPECT_FALSE(ParamSwitchExists("qo-no-such-switch"));
    EXPECT_EQ(GetParamSwitchValue("qo-no-such-switch"), "");
}

}  // namespace
}  // namespace qo::lib
