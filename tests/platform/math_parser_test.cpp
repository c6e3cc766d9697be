#include "platform/math_parser.h"

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

TEST(EvaluateFormula, Values) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"2*(3+4)", 14}, {"1,5+1.5", 3},      {" 10 / 4 ", 2.5}, {"-3*-2", 6},
                          {"2+3*4", 14},   {"(1+2)*(3+4)", 21}, {"100", 100},      {"+7", 7},
                          {"8/2/2", 2},    {"1-2-3", -4},       {"0,05*100", 5}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(EvaluateFormula(c.text), c.value) << c.text;
}

TEST(EvaluateFormula, Errors) {
    for (const char* text :
         {"", "2*(", "2*(3+4", "()", "2**3", "1/0", "abc", "1,2,3", "3)", "1 2", ","})
        EXPECT_THROW(EvaluateFormula(text), MathParserError) << text;
}

}  // namespace
}  // namespace qo::platform
