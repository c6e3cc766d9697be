/*
 * Feeds Pascal units to TOrvikPasInterpreter and compares the result of Main and the error lines
 * with expected values. The fixture's Run sets the unit, forces a compile, executes Main and then
 * moves the error lines out, so that the next run starts with none. Scripts reach native code
 * through registered functions, the owner's value events or methods of a main object, and reach
 * further source through the library unit, used units and include lines. A failing script does not
 * throw out of Run: it leaves an empty result and one or more error lines.
 */
#include "formmodel/script/pas_interpreter.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace qo::formmodel {
namespace {

using platform::StringList;
using platform::Variant;
using namespace platform;  // type codes

StringList Lines(const std::string& text) {
    StringList list;
    list.SetText(text);
    return list;
}

void IntToStrFn(Variant& value, TOrvikPasInterpreterArgs& args) {
    // Arguments arrive already converted to the registered types, numbered from 0, so the getter
    // can read the Integer directly.
    value = std::to_string(args.Values[0].ToInt32());
}

struct ValueCase {
    const char* name;
    const char* body;
    const char* result;
    std::vector<std::string> errors;
};

class PasInterpreterTest : public ::testing::Test {
protected:
    // Runs `pas` as the main unit and returns Main's result; the error lines go to `errors`.
    Variant Run(const std::string& pas) {
        interpreter.SetPas(Lines(pas));
        // Forces a compile even if the text equals that of the previous call. Unit globals
        // therefore start afresh in every Run of the fixture.
        interpreter.SetModified(true);
        Variant result;
        interpreter.Run("Main", result);
        // The lines are copied before the interpreter's list is cleared; otherwise those of one
        // run would be counted again in the next.
        errors = interpreter.Errors().Strings();
        interpreter.Errors().Clear();
        return result;
    }
    // The four-line unit a value definition becomes.
    Variant RunValue(const std::string& type, const std::string& body) {
        // The body is inserted right after the assignment and gets no semicolon of its own. It may
        // therefore begin with a value and continue with further statements, as in "'a'; try ...
        // end".
        return Run("function Main:" + type + ";\nbegin\nResult:=" + body + "\nend;");
    }

    // Runs each case's body as a value of `type`; checks the result and the error lines.
    void CheckValues(const std::string& type, std::span<const ValueCase> cases) {
        for (const ValueCase& c : cases) {
            Variant v = RunValue(type, c.body);
            // A run that ends with an error leaves an empty Variant, which turns into the empty
            // string expected by such cases.
            EXPECT_EQ(VarToStr(v), c.result) << c.name;
            EXPECT_EQ(errors, c.errors) << c.name;
        }
    }

    TOrvikPasInterpreter interpreter;
    std::vector<std::string> errors;
};

TEST_F(PasInterpreterTest, ValueScriptWithRegisteredFunction) {
    // The two lists of the registration are the result type and the argument types, followed by
    // getter and setter. The literal 5 thus reaches IntToStrFn as an Integer and comes back as a
    // String.
    interpreter.RegisterGlobalFunction("IntToStr", varString, {varInteger}, IntToStrFn, nullptr);
    Variant v = RunValue("String", "IntToStr(5)");
    EXPECT_EQ(v.Type(), varString);
    EXPECT_EQ(v.ToString(), "5");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PasInterpreterTest, CompilesOnlyWhenModified) {
    // A unit global survives between runs for as long as the unit is not compiled again.
    interpreter.SetPas(
        Lines("var n: Integer;\nfunction Main: Integer;\nbegin\n  n := n + 1;\n"
              "  Result := n;\nend;"));
    Variant v;
    EXPECT_TRUE(interpreter.Modified());
    interpreter.Run("Main", v);
    EXPECT_FALSE(interpreter.Modified());
    // The global n was 1 after the first run and becomes 2 here, since nothing was compiled in
    // between. After SetModified(true) the count starts over and gives 1.
    interpreter.Run("Main", v);
    EXPECT_EQ(v.ToInt32(), 2);
    interpreter.SetModified(true);
    EXPECT_TRUE(interpreter.Modified());
    interpreter.Run("Main", v);
    EXPECT_EQ(v.ToInt32(), 1);
    // A change of the library unit alone is enough to make Modified true, because the main unit is
    // compiled against it.
    interpreter.SetModifiedLib(true);
    EXPECT_TRUE(interpreter.Modified());
}

TEST_F(PasInterpreterTest, OverloadsAndArgumentCounts) {
    interpreter.RegisterFunction(
        "DajKodUs", varString, {varInteger},
        [](Variant& v, TOrvikPasInterpreterArgs& a) { v = "1:" + a.Values[0].ToString(); },
        nullptr);
    // A comma in the name registers the same getter under several names. DajKodUs now has two
    // entries with different argument counts, DajKodUsEx has one.
    interpreter.RegisterFunction(
        "DajKodUs,DajKodUsEx", varString, {varString, varInteger},
        [](Variant& v, TOrvikPasInterpreterArgs& a) {
            v = "2:" + a.Values[0].ToString() + a.Values[1].ToString();
        },
        nullptr);
    interpreter.RegisterFunction(
        "Jeden", varInteger, {varInteger},
        [](Variant& v, TOrvikPasInterpreterArgs& a) { v = a.Values[0]; }, nullptr);
    // Names match in any letter case and the argument count selects the entry, so dajkodus('A',
    // '7') takes the second one and turns '7' into 7. When no count fits, the first error line
    // depends on whether the name has several entries or one, and the unknown identifier line
    // follows in both situations.
    const ValueCase cases[] = {
        {"one argument", "DajKodUs(12)", "1:12", {}},
        {"two arguments", "dajkodus('A', '7')", "2:A7", {}},
        {"alias name", "DajKodUsEx('B', 8)", "2:B8", {}},
        {"three arguments",
         "DajKodUs(1, 2, 3)",
         "",
         {"W DajKodUs nieprawidłowe argumenty.",
          "Wystąpił błąd: Nieznany identyfikator: DajKodUs "}},
        {"wrong count of a single entry",
         "Jeden(1, 2)",
         "",
         {"W Jeden nieprawidłowa ilość atrybutów",
          "Wystąpił błąd: Nieznany identyfikator: Jeden "}},
        {"unknown identifier",
         "Brak(1) + 1",
         "",
         {"Nieznany symbol Brak.", "Wystąpił błąd: Nieznany identyfikator: Brak "}},
    };
    CheckValues("String", cases);
}

TEST_F(PasInterpreterTest, ArgumentsAreConvertedInPlace) {
    std::vector<VarType> seen;
    // Combining varArray with varWord declares an open array whose elements are converted to Word
    // one by one.
    interpreter.RegisterFunction(
        "Suma", varCurrency, {static_cast<VarType>(varArray | varWord)},
        [&seen](Variant& v, TOrvikPasInterpreterArgs& a) {
            seen.push_back(a.Types[0]);
            const Variant& list = a.Values[0];
            int total = 0;
            // The high bound is itself a valid index, so the loop has to include it.
            for (int i = list.ArrayLowBound(); i <= list.ArrayHighBound(); ++i) {
                seen.push_back(list[i].Type());
                total += list[i].ToInt32();
            }
            v = total;
        },
        nullptr);
    interpreter.RegisterFunction(
        "Kwota", varCurrency, {varInteger},
        [&seen](Variant& v, TOrvikPasInterpreterArgs& a) {
            seen.push_back(a.Types[0]);
            // For an argument that is a script variable, Names holds the variable's name next to
            // its value.
            EXPECT_EQ(a.Names[0], "x");
            v = a.Values[0];
        },
        nullptr);
    // Suma receives 1, '2' and 3.0 as the Words 1, 2 and 3 and returns 6; Kwota receives the
    // String '4' as the Integer 4. The sum is 10.
    Variant v =
        Run("function Main: Integer;\nvar x: String;\nbegin\n  x := '4';\n"
            "  Result := Suma([1, '2', 3.0]) + Kwota(x);\nend;");
    EXPECT_EQ(v.ToInt32(), 10);
    EXPECT_TRUE(errors.empty());
    // The order follows the calls: the array type, its three element types, then the type of
    // Kwota's argument.
    const std::vector<VarType> expected{static_cast<VarType>(varArray | varWord), varWord, varWord,
                                        varWord, varInteger};
    EXPECT_EQ(seen, expected);
}

TEST_F(PasInterpreterTest, GetterlessFunctionsGiveTheirTypeDefault) {
    // Without a getter the call still succeeds and yields a default chosen by the registered
    // result type, so no function body is needed here.
    interpreter.RegisterFunction("CzyB", varBoolean, {}, nullptr, nullptr);
    interpreter.RegisterFunction("DajS", varString, {}, nullptr, nullptr);
    interpreter.RegisterFunction("DajC", varCurrency, {}, nullptr, nullptr);
    Variant v = Run("function Main: Variant;\nbegin\n  Result := [CzyB, DajS, DajC];\nend;");
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(v[0].Type(), varBoolean);
    EXPECT_EQ(v[1].Type(), varString);
    // The default for a Currency function is held as an Integer Variant, which is why the type
    // differs from the registered one.
    EXPECT_EQ(v[2].Type(), varInteger);
}

TEST_F(PasInterpreterTest, AssignmentToCallGoesToSetter) {
    std::map<std::string, std::string> exported;
    // The null pointer stands in the getter's place and the lambda in the setter's, so this
    // function can be assigned to without having a getter of its own.
    interpreter.RegisterFunction("Eksport", varVariant, {varString}, nullptr,
                                 [&exported](const Variant& v, TOrvikPasInterpreterArgs& a) {
                                     exported[a.Values[0].ToString()] = v.ToString();
                                 });
    interpreter.RegisterFunction(
        "Tekst", varString, {varString},
        [&exported](Variant& v, TOrvikPasInterpreterArgs& a) {
            v = exported[a.Values[0].ToString()];
        },
        [&exported](const Variant& v, TOrvikPasInterpreterArgs& a) {
            exported[a.Values[0].ToString()] = "T" + v.ToString();
        });
    // Round and square brackets both work for the assignment. The key 12 is converted to the
    // String "12" on writing and on reading, so the value stored as "Ta" is found again.
    Variant v =
        Run("function Main: String;\nbegin\n  Eksport('K') := 5;\n  Tekst[12] := 'a';\n"
            "  Result := Tekst(12);\nend;");
    EXPECT_EQ(v.ToString(), "Ta");
    EXPECT_EQ(exported["K"], "5");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PasInterpreterTest, ErrorsOfRegisteredFunctions) {
    interpreter.RegisterFunction(
        "UstawFormularz", varBoolean, {varString},
        [](Variant&, TOrvikPasInterpreterArgs& a) {
            throw std::runtime_error("Nieznany alias formularza: " + a.Values[0].ToString());
        },
        nullptr);
    // An int is not derived from std::exception and carries no message, so the interpreter has to
    // fall back on a general text.
    interpreter.RegisterFunction(
        "Dziwne", varBoolean, {}, [](Variant&, TOrvikPasInterpreterArgs&) { throw 42; }, nullptr);
    std::string many = "Dziwne(0";
    // The call starts with 0 and the loop appends 1 to 33, which makes 34 arguments, one above the
    // limit.
    for (int i = 1; i <= 33; ++i) many += "," + std::to_string(i);
    many += ")";
    // An exception thrown by a registered function becomes a script exception. If the script
    // handles it, E.Message holds the original text and no error line remains; if not, the same
    // text ends the run.
    const ValueCase cases[] = {
        {"error ends the run",
         "UstawFormularz('X')",
         "",
         {"Wystąpił błąd: Nieznany alias formularza: X "}},
        {"script catches it",
         "'a';\n try UstawFormularz('Y') except on E: Exception do Result := E.Message end",
         "Nieznany alias formularza: Y",
         {}},
        {"foreign exception", "Dziwne", "", {"Wystąpił błąd: nieznany wyjątek "}},
        {"more than 33 arguments",
         many.c_str(),
         "",
         {"Wystąpił błąd: Zbyt wiele argumentów w wywołaniu Dziwne "}},
    };
    CheckValues("String", cases);
}

TEST_F(PasInterpreterTest, OwnerEventsResolveUnknownNames) {
    std::string assigned;
    // The handler sets done to show that it supplied the value; names it leaves alone stay
    // unresolved. Stawka is used without arguments, so Count is 0 and the value 23.
    interpreter.SetOnGetValue([](TOrvikPasInterpreter*, const std::string& id, Variant& value,
                                 TOrvikPasInterpreterArgs& args, bool& done) {
        if (id == "Stawka") {
            value = 23 + args.Count;
            done = true;
        }
    });
    interpreter.SetOnSetValue([&assigned](TOrvikPasInterpreter*, const std::string& id,
                                          const Variant& value, TOrvikPasInterpreterArgs&,
                                          bool& done) {
        assigned = id + "=" + value.ToString();
        done = true;
    });
    Variant v = Run("function Main: Integer;\nbegin\n  Zapis := 7;\n  Result := Stawka;\nend;");
    EXPECT_EQ(v.ToInt32(), 23);
    EXPECT_EQ(assigned, "Zapis=7");
    // The register lookup that came first reported the name it did not know.
    EXPECT_EQ(errors, std::vector<std::string>{"Nieznany symbol Zapis."});
}

TEST_F(PasInterpreterTest, LibraryUnitFunctions) {
    // Dopisz takes its parameter by reference and changes the s that belongs to Krzyk. This is how
    // 'hej' comes back as 'hej!' from a function that does not append anything itself.
    interpreter.SetPasLIB(
        Lines("function Podwoj(x: Integer): Integer;\nbegin\n"
              "  Result := x * 2;\nend;\n"
              "procedure Dopisz(var s: String);\nbegin\n  s := s + '!';\nend;\n"
              "function Krzyk(s: String): String;\nbegin\n  Dopisz(s);\n"
              "  Result := s;\nend;"));
    // A wrong count in a call to a library function leaves a single line. The "Wystąpił błąd" line
    // that follows the same mistake with a registered function is absent.
    const ValueCase cases[] = {
        {"argument converted to the parameter type", "Podwoj('21')", "42", {}},
        {"library function using its own var parameter", "Krzyk('hej')", "hej!", {}},
        {"wrong count aborts silently",
         "Podwoj(1, 2)",
         "",
         {"W Podwoj nieprawidłowa ilość atrybutów"}},
    };
    CheckValues("Variant", cases);
}

TEST_F(PasInterpreterTest, CompileAndRunErrorLines) {
    struct Case {
        const char* name;
        const char* lib;
        const char* pas;
        std::vector<std::string> errors;
    };
    // Compile errors name the unit and give line and column, both counted from 1. In "  Result :=
    // (1;" the semicolon is the 15th character of the third line, hence MainUnit (3:15).
    const Case cases[] = {
        {"syntax error in the main unit",
         "",
         "function Main: Integer;\nbegin\n  Result := (1;\nend;",
         {"Wystąpił błąd kompilacji: MainUnit (3:15): oczekiwano ')', a jest ';' "}},
        {"syntax error in the library stops the main unit",
         "function X: Integer;\nbegin\n  Result := 1 +;\nend;",
         "function Main: Integer;\nbegin\n  Result := 1;\nend;",
         {"Wystąpił błąd kompilacji: LibUnit (3:16): oczekiwano wyrażenie, a jest ';' "}},
        {"run-time error",
         "",
         "function Main: Integer;\nbegin\n  raise Exception.Create('Nieznany alias');\nend;",
         {"Wystąpił błąd: Nieznany alias "}},
        {"missing function",
         "",
         "function Other: Integer;\nbegin\nend;",
         {"Wystąpił błąd: Nieznany identyfikator: Main "}},
        {"uses of an unknown unit",
         "",
         "uses Windows;\nfunction Main: Integer;\nbegin\nend;",
         {"Wystąpił błąd kompilacji: MainUnit: nieznany moduł 'Windows' "}},
    };
    for (const Case& c : cases) {
        // A new interpreter per case keeps a faulty library unit from stopping the cases after it.
        TOrvikPasInterpreter fresh;
        fresh.SetPasLIB(Lines(c.lib));
        fresh.SetPas(Lines(c.pas));
        // The variable starts with 5 so that the check can tell a result that Run emptied from one
        // it never touched.
        Variant v = 5;
        fresh.Run("Main", v);
        EXPECT_TRUE(v.IsEmpty()) << c.name;
        EXPECT_EQ(fresh.Errors().Strings(), c.errors) << c.name;
    }
}

TEST_F(PasInterpreterTest, UsedUnitFromOwner) {
    interpreter.SetOnGetUnitSource([](const std::string& name, std::string& source, bool& done) {
        // Returning with done still false means that the owner does not know the unit. LibUnit is
        // refused here as well, yet the run succeeds, so the interpreter finds that name without
        // the owner.
        if (name != "Stawki") return;
        source = "unit Stawki;\nfunction Vat: Integer;\nbegin\n  Result := 23;\nend;\nend.";
        done = true;
    });
    Variant v =
        Run("uses LibUnit, Stawki;\nfunction Main: Integer;\nbegin\n  Result := Vat;\nend;");
    EXPECT_EQ(v.ToInt32(), 23);
    EXPECT_TRUE(errors.empty());
}

// A run past its step budget or text size limit ends with an error line, whatever the script
// does to catch it; runs within the limits are untouched, and each run has its own budget.
TEST_F(PasInterpreterTest, LimitsEndTheRun) {
    // The first number limits the steps of a run, the second the size of text in bytes.
    interpreter.SetLimits({10000, 1024});
    interpreter.SetPasLIB(Lines("function Petla: Integer;\nbegin\n  while True do ;\nend;"));
    const std::string steps =
        "Wystąpił błąd: Skrypt przekroczył dopuszczalną liczbę kroków (10000) i został przerwany ";
    const std::string text =
        "Wystąpił błąd: Tekst w skrypcie przekroczył dopuszczalną wielkość "
        "(1024 B) ";
    // Declares s and i for every case, so that the bodies need no declarations of their own.
    const auto main = [](const std::string& body) {
        return "function Main: Variant;\nvar s: String; i: Integer;\nbegin\n" + body + "\nend;";
    };
    struct Case {
        const char* name;
        std::string body;
        const char* result;
        std::vector<std::string> errors;
    };
    // In "doubling text" s grows from 2 bytes to 1024 in nine rounds and passes the limit in the
    // tenth at the latest, long before 10000 steps. Replacing one character by s + s turns n bytes
    // into 3n - 1, so 2, 5, 14, 41, 122 and 365 are followed by 1094. The try/except and finally
    // cases show that a limit error cannot be handled by the script. The last case also relies on
    // i keeping its final value, 100, after the loop.
    const Case cases[] = {
        {"endless while", "while True do begin end;", "", {steps}},
        {"endless repeat", "repeat until False;", "", {steps}},
        {"long for", "for i := 1 to 2000000000 do ;", "", {steps}},
        {"endless loop in the library unit", "Result := Petla;", "", {steps}},
        {"not caught by try/except",
         "try while True do ; except Result := 'złapany' end;",
         "",
         {steps}},
        {"finally that loops as well",
         "try while True do ; finally while True do ; end;",
         "",
         {steps}},
        {"doubling text", "s := 'ab'; while True do s := s + s;", "", {text}},
        {"text grown by characters", "s := 'ab'; while True do s[1] := s + s;", "", {text}},
        {"within the limits",
         "s := ''; for i := 1 to 100 do s := s + 'x'; Result := i;",
         "100",
         {}},
    };
    for (const auto& c : cases) {
        const Variant v = Run(main(c.body));
        EXPECT_EQ(VarToStr(v), c.result) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
    // Two runs of 3000 steps each: the budget is counted per run.
    for (int run = 0; run < 2; ++run) {
        const Variant v = Run(main("for i := 1 to 1000 do s := 'a'; Result := 1;"));
        EXPECT_EQ(VarToStr(v), "1") << run;
        EXPECT_TRUE(errors.empty()) << run;
    }
}

TEST_F(PasInterpreterTest, IncludeLines) {
    // Include names are looked up in the folders given here, so this has to be set before the
    // first Run that compiles an include line.
    interpreter.SetIncludeFolders({test::Fixture("script")});
    struct Case {
        const char* name;
        std::string pas;
        const char* result;
        std::vector<std::string> errors;
    };
    // Main depends on Podatek from the included file, so a failed include shows up a second time
    // as an unknown symbol.
    const std::string main = "function Main: Variant;\nbegin\n  Result := Podatek(100);\nend;";
    // The lookup ignores letter case, and error lines show the name in capitals. A failed include
    // does not stop the compile; it leaves its own line and the run then fails at Podatek. The
    // path ../script/wspolne.pas would lead back into the script folder and is still not accepted.
    // The two bytes C4 85 are one Polish letter in UTF-8, so the text of the Windows-1250 file
    // must have been converted while reading.
    const Case cases[] = {
        {"file found in any case", "{$I wspolne.pas}\n" + main, "19", {}},
        {"brace right after the name", "  {$i WSPOLNE.PAS}  \n" + main, "19", {}},
        {"include inside an included file", "{$I Zagniezdzony.pas}\n" + main, "19", {}},
        {"include after other lines", main + "\n\n{$I ZAGNIEZDZONY.PAS}", "19", {}},
        {"Windows-1250 file",
         "{$I cp1250.pas}\nfunction Main: Variant;\nbegin\n  Result := Znak;\nend;",
         "\xC4\x85",
         {}},
        {"missing file",
         "{$I brak.pas}\n" + main,
         "",
         {"Nie odnalazłem pliku: BRAK.PAS", "Nieznany symbol Podatek.",
          "Wystąpił błąd: Nieznany identyfikator: Podatek "}},
        {"path outside the folder",
         "{$I ../script/wspolne.pas}\n" + main,
         "",
         {"Nie odnalazłem pliku: ../SCRIPT/WSPOLNE.PAS", "Nieznany symbol Podatek.",
          "Wystąpił błąd: Nieznany identyfikator: Podatek "}},
        {"brace too early",
         "{$I}\n" + main,
         "",
         {"Wystąpił błąd interpretacji instrukcji: {$I}", "Nieznany symbol Podatek.",
          "Wystąpił błąd: Nieznany identyfikator: Podatek "}},
        {"file including itself",
         "{$I petla.pas}\n" + main,
         "",
         {"Wystąpił błąd interpretacji instrukcji: {$I PETLA.PAS}", "Nieznany symbol Podatek.",
          "Wystąpił błąd: Nieznany identyfikator: Podatek "}},
    };
    for (const Case& c : cases) {
        Variant v = Run(c.pas);
        EXPECT_EQ(VarToStr(v), c.result) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
}

// Offers the interpreter a getter and a setter by name, both working on stored. The lambdas
// capture this, so the table of a copied Builder would still act on the original object.
class Builder : public ScriptMethodTable {
public:
    const std::vector<ScriptMethod>& ScriptMethods() const override { return methods_; }
    std::string stored;

private:
    std::vector<ScriptMethod> methods_{
        {"GetTEKST", [this](Variant& v, TOrvikPasInterpreterArgs&) { v = stored; }, nullptr},
        {"SetTEKST", nullptr,
         [this](const Variant& v, TOrvikPasInterpreterArgs&) { stored = v.ToString(); }},
    };
};

TEST_F(PasInterpreterTest, RegisterFunctionNamesBindsMainObjectMethods) {
    Builder builder;
    // The main object has to be set first, because RegisterFunctionNames looks up the method names
    // in its table at once.
    interpreter.SetMainObject(&builder);
    // Method names match in any letter case: gettekst finds GetTEKST and SetTekst finds SetTEKST.
    interpreter.RegisterFunctionNames("Tekst", varString, {varInteger}, "gettekst", "SetTekst");
    Variant v =
        Run("function Main: String;\nbegin\n  Tekst(1) := 'abc';\n"
            "  Result := Tekst(1) + '!';\nend;");
    EXPECT_EQ(v.ToString(), "abc!");
    EXPECT_EQ(builder.stored, "abc");
    try {
        // A name missing from the table is reported by an exception during registration, not by an
        // error line when a script later calls the function.
        interpreter.RegisterFunctionNames("Kwota", varCurrency, {varInteger}, "GetKWOTA", "");
        ADD_FAILURE() << "missing method registered";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RegisterFunctionNames: Nie odnaleziono metody GetKWOTA.");
    }
}

TEST_F(PasInterpreterTest, FunctionsInfo) {
    interpreter.RegisterGlobalFunction("Trim", varString, {varString}, nullptr, nullptr);
    interpreter.RegisterFunction("DajKodUs", varString, {varInteger}, nullptr, nullptr);
    interpreter.RegisterFunction("DajKodUs", varString, {varString, varInteger}, nullptr, nullptr);
    interpreter.RegisterFunction("Suma", varCurrency, {static_cast<VarType>(varArray | varWord)},
                                 nullptr, nullptr);
    interpreter.RegisterFunction("AddErr", varNull, {varString}, nullptr, nullptr);
    StringList list;
    EXPECT_EQ(interpreter.LibFunctionsInfo(list), 5);
    // The lines are sorted by function name, not by registration, and of two overloads the later
    // one comes first. A varNull result makes a procedure, and the parameters are lettered a, b in
    // order because registration gives no names.
    const std::vector<std::string> expected{
        "procedure AddErr (a: String);",
        "function DajKodUs (a: String; b: Integer): String; overload;",
        "function DajKodUs (a: Integer): String; overload;",
        "function Suma (a: array of Word): Currency;",
        "function Trim (a: String): String;",
    };
    EXPECT_EQ(list.Strings(), expected);

    // The declarations are known after the unit has been compiled, so it is run first. A parameter
    // without a type is listed as Variant, and var is kept.
    Run("function Main: Integer;\nbegin\nend;\nprocedure P(var s: String; x);\nbegin\nend;");
    StringList pas;
    EXPECT_EQ(interpreter.PasFunctionsInfo(pas), 2);
    const std::vector<std::string> declared{"function Main (): Integer;",
                                            "procedure P (var s: String; x: Variant);"};
    EXPECT_EQ(pas.Strings(), declared);
}

TEST_F(PasInterpreterTest, RegisterKeepsOverloadOrderAndNeighbours) {
    TOrvikExternalFunctionRegister& reg = interpreter.ExternalFunctionRegister();
    interpreter.RegisterFunction("B", varString, {varInteger}, nullptr, nullptr);
    interpreter.RegisterFunction("a", varString, {}, nullptr, nullptr);
    // Names differing only in letter case are overloads of one function, so this entry joins the
    // one registered as B.
    interpreter.RegisterFunction("b", varString, {varString, varInteger}, nullptr, nullptr);
    ASSERT_EQ(reg.Count(), 3);
    TRExternalFunction* first = reg.ItemByFunctionName("B");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ArgsTypes.size(), 2u);  // the later registration comes first
    TRExternalFunction* second = reg.NextItem(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ArgsTypes.size(), 1u);
    // Neighbours are confined to overloads of the same name: the walk ends here and, going back,
    // at the first overload, although the register holds a third entry.
    EXPECT_EQ(reg.NextItem(second), nullptr);
    EXPECT_EQ(reg.PrevItem(second), first);
    EXPECT_EQ(reg.PrevItem(first), nullptr);
    EXPECT_TRUE(first->IsOverloaded && second->IsOverloaded);
    EXPECT_FALSE(reg.ItemByFunctionName("A")->IsOverloaded);
    // Writing the name directly does not move the entry. Refresh sorts the register again, which
    // puts Z last at index 2 and makes the old name unknown.
    reg.ItemByFunctionName("A")->FunctionName = "Z";
    reg.Refresh();
    EXPECT_EQ(reg.ReadItems(2)->FunctionName, "Z");
    EXPECT_EQ(reg.ItemByFunctionName("a"), nullptr);
}

}  // namespace
}  // namespace qo::formmodel
