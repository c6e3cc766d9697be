/*
 * Checks which units the script parser accepts and the exact message it gives for those it
 * refuses. Test bodies go through CompileErrorOf, which wraps them in a unit header and a closing
 * end, parses them and turns the outcome into a string, empty on success. Nothing is executed
 * here. The last two tests fix both sides of the nesting limit: very deep nesting is refused with
 * an error, while long flat chains are still accepted.
 */
#include "formmodel/script/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "formmodel/script/script_error.h"

namespace qo::formmodel::script {
namespace {

std::string CompileErrorOf(const std::string& body) {
    try {
        ParseUnit("unit U;\n" + body + "\nend.", "U");
    } catch (const CompileError& e) {
        return e.what();
    }
    return "";
}

TEST(ScriptParserTest, AcceptsTheDialect) {
    // Eksport, Tekst, NextForm and Suma are declared nowhere in these units, and LibUnit is not
    // supplied, yet parsing must succeed. A call such as Eksport('X') is also allowed on the left
    // of an assignment.
    const char* units[] = {
        "function Main: Double;\nVAR\n  i, n: Integer;\n  s: string;\nbegin\n"
        "  for i := 1 to 3 do n := n + i;\n  Result := n;\nend;",
        "procedure P(a, b: Integer; var c: String; const d: TDateTime);\nbegin\nend;",
        "uses LibUnit;\nconst A = 1; B: Integer = 2;\nvar G: Variant;\n"
        "procedure Q;\nbegin\n  Eksport('X') := 5;\n  Tekst[12] := 'a';\n  NextForm;\n"
        "  G := Suma([1, 2, 3]);\nend;",
        "function F: Boolean;\nbegin\n  try\n    F := True;\n  except\n"
        "    on Exception do raise;\n  end;\n  ;;\nend;",
    };
    for (const char* unit : units) EXPECT_EQ(CompileErrorOf(unit), "") << unit;
}

TEST(ScriptParserTest, SyntaxErrorsNamePositionAndCause) {
    struct Case {
        const char* name;
        std::string body;
        const char* message;
    };
    const Case cases[] = {
        {"missing semicolon", "function Main: Integer;\nbegin\n  Result := 1\n  Result := 2;\nend;",
         "U (5:3): oczekiwano END, a jest 'Result'"},
        {"missing then", "procedure P;\nbegin\n  if 1 = 1 x := 2;\nend;",
         "U (4:12): oczekiwano THEN, a jest 'x'"},
        {"missing expression", "procedure P;\nbegin\n  x := ;\nend;",
         "U (4:8): oczekiwano wyrażenie, a jest ';'"},
        {"external declaration", "function Beep: Integer; external 'kernel32.dll';",
         "U (2:25): deklaracje external nie są obsługiwane"},
        {"with statement", "procedure P;\nbegin\n  with X do ;\nend;",
         "U (4:3): instrukcja WITH nie jest obsługiwana"},
        {"goto statement", "procedure P;\nbegin\n  goto 10;\nend;",
         "U (4:3): instrukcja GOTO nie jest obsługiwana"},
        {"class", "var C: class;", "U (2:8): klasy nie są obsługiwane"},
        {"break outside loop", "procedure P;\nbegin\n  break;\nend;", "U (4:3): BREAK poza pętlą"},
        {"assignment to a constant", "const K = 1;\nprocedure P;\nbegin\n  K := 2;\nend;",
         "U (5:3): nie można przypisać wartości do 'K'"},
        {"duplicate function", "procedure P;\nbegin\nend;\nprocedure p;\nbegin\nend;",
         "U (5:12): powtórzona deklaracja 'p'"},
        {"member access", "procedure P;\nbegin\n  x := Form.Caption;\nend;",
         "U (4:20): nieobsługiwane odwołanie 'Form.Caption'"},
        {"nested function", "procedure P;\nprocedure Q;\nbegin\nend;\nbegin\nend;",
         "U (3:1): funkcje zagnieżdżone nie są obsługiwane"},
        {"unterminated body", "procedure P;\nbegin\n  x := 1;\n",
         "U (6:4): oczekiwano ';', a jest '.'"},
        // Each dimension is allowed on its own, but together they would be made at once.
        {"array too large in all", "var A: array[0..999999, 0..999999] of Integer;",
         "U (2:34): nieprawidłowy zakres tablicy"},
    };
    for (const Case& c : cases) EXPECT_EQ(CompileErrorOf(c.body), c.message) << c.name;
}

TEST(ScriptParserTest, HostileNestingIsRefused) {
    const std::string deepParens = std::string(100000, '(') + "1" + std::string(100000, ')');
    const std::string deepUnary = std::string(100000, '-') + "1";
    // The blocks are never closed, so the depth limit has to stop the parser before it runs out of
    // input and reports something else.
    std::string deepBlocks;
    for (int i = 0; i < 100000; ++i) deepBlocks += "begin ";
    const std::string cases[] = {
        "function F: Integer;\nbegin\n  Result := " + deepParens + ";\nend;",
        "function F: Integer;\nbegin\n  Result := " + deepUnary + ";\nend;",
        "procedure P;\nbegin\n" + deepBlocks,
    };
    for (const std::string& body : cases) {
        // Just the wording is matched, since the position depends on where the limit is hit. A
        // body that parsed would give an empty string and fail here too.
        EXPECT_NE(CompileErrorOf(body).find("zbyt głębokie zagnieżdżenie"), std::string::npos);
    }
}

TEST(ScriptParserTest, LongFlatChainsAreNotNesting) {
    std::string sum = "1";
    std::string ifs = "if i = 0 then Result := 0";
    // Gives 5000 terms and 5000 branches. Depth must not grow with each "+" or "else if", or
    // ordinary long scripts would hit the nesting limit.
    for (int i = 1; i < 5000; ++i) {
        sum += " + 1";
        ifs += " else if i = " + std::to_string(i) + " then Result := " + std::to_string(i);
    }
    EXPECT_EQ(CompileErrorOf("function F: Integer;\nbegin\n  Result := " + sum + ";\nend;"), "");
    EXPECT_EQ(CompileErrorOf("function F(i: Integer): Integer;\nbegin\n  " + ifs + ";\nend;"), "");
}

}  // namespace
}  // namespace qo::formmodel::script
