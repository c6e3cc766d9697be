/*
 * Compiles small script units, runs their function Main and compares the value or error that comes
 * back. RunMain does the compile, lookup and call, and Value wraps a bare expression in such a
 * unit. The tests for successful scripts hand tables of ResultCase rows to CheckResults, which
 * checks the type of the result as well as its text. The test for failing scripts calls RunMain
 * itself and compares exception messages.
 */
#include "formmodel/script/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formmodel/script/script_error.h"

namespace qo::formmodel::script {
namespace {

using platform::Variant;

// Compiles a unit holding `declarations` and runs its function Main.
Variant RunMain(const std::string& declarations) {
    // A new Program for every run keeps unit globals from carrying over between cases.
    Program program;
    program.Compile("unit T;\n" + declarations + "\nend.", "T");
    // The lookup name is in upper case although the scripts write Main, as script names ignore
    // case.
    const Function* main = program.FindFunction("MAIN");
    EXPECT_NE(main, nullptr);
    std::vector<Variant> noArgs;
    return program.Call(*main, noArgs);
}

std::string Value(const std::string& expression) {
    // Main returns Variant so that the expression keeps its own type. A declared Integer or String
    // result would convert it and hide what the operators produced.
    return "function Main: Variant;\nbegin\n  Result := " + expression + ";\nend;";
}

// One script and its expected outcome. The unit leaves out the header and final "end.", which
// RunMain adds. A null text means that only the type is checked, as for the open array.
struct ResultCase {
    const char* name;
    std::string unit;
    platform::VarType type;
    const char* text;
};

void CheckResults(const std::vector<ResultCase>& cases) {
    for (const ResultCase& c : cases) {
        try {
            Variant v = RunMain(c.unit);
            // Text alone cannot tell the types apart: '5' + 1 gives "6", but it must be a Double
            // and not an Integer.
            EXPECT_EQ(v.Type(), c.type) << c.name;
            if (c.text != nullptr) {
                EXPECT_EQ(platform::VarToStr(v), c.text) << c.name;
            }
        } catch (const std::exception& e) {
            // An exception becomes a failure of its own row, so the remaining rows still run.
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// The order of binding here is not Delphi's: "*" comes before "and", "and" before "=", and "="
// before "<=". For example, 2 and 3 * 2 is 2 and 6, which is 2, and False <= 1 = 0 is False <=
// False, which is True. Scripts rely on these groupings, so a change in the parser's levels would
// silently alter their results.
TEST(ScriptProgramTest, OperatorsAndPrecedence) {
    using namespace platform;
    // The rows with 1 div 0 prove that the right side is skipped, since evaluating it would raise
    // an error. In the shift row, both shifts are done before the sum: 16 + 16 = 32. 3000000000
    // does not fit 32 bits, so that sum must come back as Int64. Decimal text uses a comma, so 7 /
    // 2 reads "3,5".
    CheckResults({
        {"integer sum", Value("1 + 2 * 3"), varInteger, "7"},
        {"real division", Value("7 / 2"), varDouble, "3,5"},
        {"div and mod", Value("(17 div 5) * 10 + 17 mod 5"), varInteger, "32"},
        {"unary minus", Value("-2 * -3"), varInteger, "6"},
        {"string concatenation", Value("'ab' + 'cd'"), varString, "abcd"},
        {"numeric text meets number", Value("'5' + 1"), varDouble, "6"},
        {"shifts", Value("1 shl 4 + 256 shr 4"), varInteger, "32"},
        {"not binds tightest", Value("not False and True"), varBoolean, "True"},
        {"and before comparison", Value("(1 = 1) and (2 < 3)"), varBoolean, "True"},
        // and binds tighter than =: 1 = (1 and 3), not (1 = 1) and 3.
        {"and inside a comparison", Value("1 = 1 and 3"), varBoolean, "True"},
        {"or at additive level", Value("1 + 2 or 4"), varInteger, "7"},
        {"xor at comparison level", Value("True xor 1 = 1"), varBoolean, "False"},
        {"<= looser than =", Value("1 = 1 <= True"), varBoolean, "True"},
        // Left to right at one level would give (False <= 1) = 0, that is False.
        {"<= takes the comparison on its right first", Value("False <= 1 = 0"), varBoolean, "True"},
        // Delphi's own precedence would give (2 and 3) * 2 = 4.
        {"* before and", Value("2 and 3 * 2"), varInteger, "2"},
        {"and before +", Value("1 + 2 and 3"), varInteger, "3"},
        {"boolean and stops early", Value("False and (1 div 0 = 0)"), varBoolean, "False"},
        {"boolean or stops early", Value("True or (1 div 0 = 0)"), varBoolean, "True"},
        {"integer and is bitwise", Value("12 and 10"), varInteger, "8"},
        {"Int64 literal", Value("3000000000 + 1"), varInt64, "3000000001"},
        {"hex literal", Value("$10 + 1"), varInteger, "17"},
        {"comparison of texts", Value("'abc' < 'abd'"), varBoolean, "True"},
    });
}

// Covers conversions at casts, assignments and results, and the value a result has before anything
// is assigned to it.
TEST(ScriptProgramTest, BuiltinsCastsAndDefaults) {
    using namespace platform;
    // The declared type decides the starting value: String gives an empty text, Integer 0 and
    // Boolean False, while Currency is treated as Variant and stays empty. It also converts on
    // assignment: s := 5 stores the text "5", so s + 'x' joins two texts into "5x". Integer('12')
    // + 1 stays an Integer, whereas uncast text plus a number gives a Double.
    CheckResults({
        {"Integer cast of text", Value("Integer('12') + 1"), varInteger, "13"},
        {"String cast of number", Value("String(12) + '3'"), varString, "123"},
        {"Double cast", Value("Double('2,5') * 2"), varDouble, "5"},
        {"Boolean cast", Value("Boolean(1)"), varBoolean, "True"},
        {"Null", Value("Null"), varNull, ""},
        {"nil is no object", Value("nil"), varInteger, "0"},
        {"open array", "function Main: Variant;\nbegin\n  Result := [1, 'a', 2.5];\nend;",
         static_cast<VarType>(varArray | varVariant), nullptr},
        {"string result starts empty", "function Main: String;\nbegin\nend;", varString, ""},
        {"integer result starts 0", "function Main: Integer;\nbegin\nend;", varInteger, "0"},
        {"boolean result starts False", "function Main: Boolean;\nbegin\nend;", varBoolean,
         "False"},
        {"other type names mean Variant", "function Main: Currency;\nbegin\nend;", varEmpty, ""},
        {"typed variable converts",
         "function Main: Variant;\nvar s: String;\nbegin\n  s := 5;\n"
         "  Result := s + 'x';\nend;",
         varString, "5x"},
        {"typed result converts", "function Main: Integer;\nbegin\n  Result := '41';\nend;",
         varInteger, "41"},
        {"function name sets result", "function Main: Integer;\nbegin\n  Main := 3;\nend;",
         varInteger, "3"},
    });
}

// Most scripts build their result step by step, so the final text or sum shows which branches ran
// and in what order. Several depend on Integer variables and results starting at 0 and String
// results starting empty.
TEST(ScriptProgramTest, Statements) {
    using namespace platform;
    // In the while row, even numbers are skipped before the limit is tested, so 1 + 3 + 5 + 7 = 16
    // is summed and the loop breaks at 9, not 8. The exit row needs the finally block to run on
    // the way out, as it sets the result. In the re-raise row the inner handler adds "a" and the
    // outer one the original message. String indexes count characters: ż takes two bytes in UTF-8,
    // yet s[3] is the "b".
    CheckResults({
        {"if else if chain",
         "function Main: String;\nvar i: Integer;\nbegin\n  i := 2;\n"
         "  if i = 1 then Result := 'one' else if i = 2 then Result := 'two' else Result := 'x';\n"
         "end;",
         varString, "two"},
        {"dangling else binds inner",
         "function Main: Integer;\nbegin\n  Result := 1;\n"
         "  if False then if True then Result := 2 else Result := 3;\nend;",
         varInteger, "1"},
        {"case with list, range and else",
         "function Main: String;\nvar i: Integer;\nbegin\n  for i := 1 to 9 do\n"
         "    case i of\n      1, 2: Result := Result + 'a';\n      3..5: Result := Result + 'b';\n"
         "    else\n      Result := Result + 'c';\n    end;\nend;",
         varString, "aabbbcccc"},
        {"case on text",
         "function Main: Integer;\nbegin\n  case 'x' of 'y': Result := 1; "
         "'x': Result := 2; end;\nend;",
         varInteger, "2"},
        {"for downto",
         "function Main: String;\nvar i: Integer;\nbegin\n"
         "  for i := 3 downto 1 do Result := Result + String(i);\nend;",
         varString, "321"},
        {"while with break and continue",
         "function Main: Integer;\nvar i: Integer;\nbegin\n  while True do begin\n"
         "    i := i + 1;\n    if i mod 2 = 0 then continue;\n    if i > 7 then break;\n"
         "    Result := Result + i;\n  end;\nend;",
         varInteger, "16"},
        {"repeat until",
         "function Main: Integer;\nbegin\n  repeat Result := Result + 5; "
         "until Result >= 12;\nend;",
         varInteger, "15"},
        {"exit leaves the function",
         "function Main: Integer;\nbegin\n  Result := 1;\n  exit;\n  Result := 2;\nend;",
         varInteger, "1"},
        {"exit from a loop inside try finally",
         "function Main: String;\nvar i: Integer;\nbegin\n  try\n    for i := 1 to 5 do\n"
         "      if i = 2 then exit;\n  finally\n    Result := 'cleaned';\n  end;\nend;",
         varString, "cleaned"},
        {"except catches and names the error",
         "function Main: String;\nbegin\n  try\n    raise Exception.Create('boom');\n"
         "  except\n    on E: Exception do Result := 'caught ' + E.Message;\n  end;\nend;",
         varString, "caught boom"},
        {"except without handlers",
         "function Main: Integer;\nbegin\n  try\n    Result := 1 div 0;\n  except\n"
         "    Result := -1;\n  end;\nend;",
         varInteger, "-1"},
        {"nested re-raise",
         "function Main: String;\nbegin\n  try\n    try\n      raise 'inner';\n    except\n"
         "      Result := 'a';\n      raise;\n    end;\n  except\n    on E: Exception do "
         "Result := Result + E.Message;\n  end;\nend;",
         varString, "ainner"},
        {"own function with var parameter",
         "procedure Add(var s: String; const t: String);\nbegin\n  s := s + t;\nend;\n"
         "function Main: String;\nbegin\n  Add(Result, 'x');\n  Add(Result, 'y');\nend;",
         varString, "xy"},
        {"recursion",
         "function F(n: Integer): Integer;\nbegin\n  if n <= 1 then Result := 1 "
         "else Result := n * F(n - 1);\nend;\n"
         "function Main: Integer;\nbegin\n  Result := F(10);\nend;",
         varInteger, "3628800"},
        {"unit globals and constants",
         "const Base = 10;\nvar Count: Integer;\nfunction Main: Integer;\nbegin\n"
         "  Count := Count + 1;\n  Result := Base + Count;\nend;",
         varInteger, "11"},
        {"local constant and initialised array",
         "function Main: Integer;\nconst K = 2;\nvar a: array[1..3] of Integer;\n"
         "    i: Integer;\nbegin\n  for i := 1 to 3 do a[i] := i * K;\n"
         "  Result := a[1] + a(2) + a[3];\nend;",
         varInteger, "12"},
        {"string characters",
         "function Main: String;\nvar s: String;\nbegin\n  s := 'żab';\n"
         "  s[3] := 'x';\n  Result := s[1] + s;\nend;",
         varString, "żżax"},
        {"function declared after its caller",
         "function Main: Integer;\nbegin\n  Result := Later(2);\nend;\n"
         "function Later(x: Integer): Integer;\nbegin\n  Result := x * 3;\nend;",
         varInteger, "6"},
    });
}

// Failures must arrive as C++ exceptions with exactly these texts, which carry no unit name or
// position, unlike the messages of syntax errors.
TEST(ScriptProgramTest, RuntimeErrors) {
    struct Case {
        const char* name;
        std::string unit;
        const char* message;
    };
    // Endless recursion has to end in an error from a limit on call depth, because running out of
    // the native stack could not be caught. A bare raise outside a handler passes the parser and
    // is refused when it runs. For 'abc' * 2 the message names Double, the type the text is
    // converted to for arithmetic.
    const Case cases[] = {
        {"unknown identifier", Value("Foo(1)"), "Nieznany identyfikator: Foo"},
        {"raise with text", "function Main: Integer;\nbegin\n  raise 'stop';\nend;", "stop"},
        {"conversion", Value("'abc' * 2"),
         "Could not convert variant of type (String) into type (Double)"},
        {"index out of range",
         "function Main: Integer;\nvar a: array[0..1] of Integer;\n"
         "begin\n  Result := a[5];\nend;",
         "Variant or safe array index out of bounds"},
        {"runaway recursion",
         "function F(n: Integer): Integer;\nbegin\n  Result := F(n + 1);\n"
         "end;\nfunction Main: Integer;\nbegin\n  Result := F(0);\nend;",
         "Przekroczono dopuszczalną głębokość zagnieżdżenia wywołań"},
        {"bare raise outside a handler", "procedure Main;\nbegin\n  raise;\nend;",
         "Instrukcja RAISE poza obsługą wyjątku"},
    };
    for (const Case& c : cases) {
        try {
            // The returned value is ignored, since reaching the next line already means that the
            // expected error did not occur.
            RunMain(c.unit);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

}  // namespace
}  // namespace qo::formmodel::script
