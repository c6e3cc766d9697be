/*
 * Runs the text and rounding functions that form scripts can call, both through the interpreter
 * and directly in C++. Script cases go through the builder's Text helper, which evaluates an
 * expression and returns its result as text, while failures are collected in ListaBledowXML. That
 * list keeps its lines between calls, so the tests clear it before they look for a particular
 * error. The direct calls cover what a script result cannot show, such as exception types and the
 * separate words.
 */
#include "formmodel/builder/script_text_functions.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/formmodel/builder_test_support.h"

namespace qo::formmodel {
namespace {

TEST(ScriptTextFunctions, TextFunctionsThroughScripts) {
    // One builder serves all the cases, so an error left by one expression would also show up in
    // the later checks.
    test::PreparedBuilder b;
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        {"UsunZnaki('abcabc', 'abcabc')", ""},
        {"UsunZnaki('a-b c', '')", "a-b c"},
        {"UsunZnaki('Łódź 12', 'ó2')", "Łdź 1"},
        {"UsunCRLF('a'#13#10'b'#10'c'#13'd')", "a b c d"},
        {"IntToStr(5)", "5"},
        {"IntToStr(StrToInt('x1'))", "0"},
        {"IntToStr(Pos('dź', 'Łódź'))", "3"},
        {"Trim('  ab '#9)", "ab"},
        {"Copy('Żółw', 2, 2)", "ół"},
        {"LoadChar('0', '7', 3)", "007"},
        {"LoadChar('0', '1234', 3)", "1234"},
        {"LoadChar('', '7', 3)", "7"},
        {"IntToStr(IleSlow('ala  ma'))", "2"},
        {"IntToStr(IleSlow(''))", "0"},
        {"IntToStr(IleSlow('Nowak - Kowalska Anna'))", "2"},
        {"DajSlowa('a,b c', [2])", "b"},
        {"DajSlowa('a b c', [3, 1, 9])", "c a"},
        {"DajBezSlow('a b c', [2])", "a c"},
        {"UpperCase('zażółć')", "ZAŻÓŁĆ"},
        {"LowerCase('GĘŚ')", "gęś"},
        {"IntToStr(Length('Łódź'))", "4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.Text(c.script), c.expected) << c.script;
        EXPECT_TRUE(b.builder.PasInterpreter()->Errors().Empty())
            << c.script << ": " << b.builder.ListaBledowXML().Text();
    }
    EXPECT_TRUE(b.builder.ListaBledowXML().Empty()) << b.builder.ListaBledowXML().Text();
}

TEST(ScriptTextFunctions, RoundingAndCutting) {
    struct Case {
        // The magnitude is the position to round to and digits the decimals kept afterwards:
        // 12.3456 at 0.001 with one digit ends as 12.3. With magnitude 0 the digits alone decide,
        // giving 12.35.
        double value, magnitude;
        int digits;
        bool cut;
        double expected;
    } cases[] = {
        {1.005, 0.01, 2, false, 1.01}, {1.009, 0.01, 2, true, 1.0},
        {1234, 100, 0, false, 1200},   {2.5, 1, 0, false, 3},
        {-2.5, 1, 0, false, -3},       {1250, 150, 0, false, 1000},
        {12.3456, 0, 2, false, 12.35}, {12.3456, 0.001, 1, false, 12.3},
        {-7.77, 0.1, 1, true, -7.7},
    };
    // Halves go away from zero, so -2.5 becomes -3, while cutting goes towards zero, so -7.77
    // becomes -7.7. The double nearest to 1.005 lies slightly below it, yet 1.01 is expected.
    // Magnitude 150 turns 1250 into 1000, not the 1300 that hundreds would give.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Zaokraglij(c.value, c.magnitude, c.digits, c.cut), c.expected)
            << c.value << " at " << c.magnitude << (c.cut ? " cut" : " rounded");
    // 1e300 divided by 0.01 is far outside the 64-bit integer range, so the call has to throw.
    EXPECT_THROW(Zaokraglij(1e300, 0.01, 2, false), std::runtime_error);
    try {
        Zaokraglij(-1e300, 0.01, 2, false);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RoundToFloat - błąd przekroczenia zakresu \"MinInt64\".");
    }
    // A magnitude without a decimal position is refused instead of looping for ever.
    for (double magnitude :
         {-0.01, -100.0, std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(Zaokraglij(1.5, magnitude, 2, false), std::runtime_error) << magnitude;
        EXPECT_THROW(Zaokraglij(1.5, magnitude, 2, true), std::runtime_error) << magnitude;
    }

    // Through a script: the Byte and Boolean arguments, and the range errors as error lines.
    test::PreparedBuilder b;
    EXPECT_EQ(b.Text("Zaokraglij(-2.5, 1, 0, False)"), "-3");
    EXPECT_EQ(b.Text("Zaokraglij(1.009, 0.01, 2, True)"), "1");
    EXPECT_TRUE(b.builder.ListaBledowXML().Empty()) << b.builder.ListaBledowXML().Text();
    for (const char* bound : {"MaxInt64", "MinInt64"}) {
        b.builder.ListaBledowXML().Clear();
        // The second letter tells MaxInt64 from MinInt64 and so picks the sign of the argument.
        // The exception does not leave the script call but becomes an error line.
        b.Text(std::string("Zaokraglij(") + (bound[1] == 'a' ? "" : "-") +
               "1e300, 0.01, 2, False)");
        const std::string line =
            std::string("Wystąpił błąd: RoundToFloat - błąd przekroczenia zakresu \"") + bound +
            "\".";
        EXPECT_NE(b.builder.ListaBledowXML().Text().find(line), std::string::npos)
            << bound << ": " << b.builder.ListaBledowXML().Text();
    }
    b.builder.ListaBledowXML().Clear();
    b.Text("Zaokraglij(1.5, -0.01, 2, False)");
    // The message shows the number with a decimal comma, although the script wrote a point.
    EXPECT_NE(b.builder.ListaBledowXML().Text().find(
                  "Wystąpił błąd: Zaokraglij - nieprawidłowy rząd wielkości: -0,01"),
              std::string::npos)
        << b.builder.ListaBledowXML().Text();
}

// Blanks, line ends, commas and full stops separate words. A hyphen joins its neighbours even with
// blanks around it, so "Nowak - Kowalska" is one word and is returned without those blanks. The
// count and the word list must agree on this.
TEST(ScriptTextFunctions, WordsJoinHyphenatedNames) {
    struct Case {
        const char* text;
        int count;
        std::vector<std::string> words;
    } cases[] = {
        {"  Anna   Maria\r\nNowak ", 3, {"Anna", "Maria", "Nowak"}},
        {"Nowak - Kowalska", 1, {"Nowak-Kowalska"}},
        {"ul. Długa 5, m. 3", 5, {"ul", "Długa", "5", "m", "3"}},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IleSlow(c.text), c.count) << c.text;
        EXPECT_EQ(ScriptWords(c.text), c.words) << c.text;
    }
}

}  // namespace
}  // namespace qo::formmodel
