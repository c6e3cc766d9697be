/*
 * Runs value and condition definitions through a builder prepared in memory and checks the
 * Variant, the use flag and the error list that come back. Values mostly go through the Text and
 * Value helpers, which start DoGetValue with an unassigned Variant and a false flag, while
 * conditions call DoGetCondition directly. A builder keeps state between calls: the current form,
 * the reading switches and the collected errors all outlast a single definition. The order of
 * calls inside a test therefore matters, and tests that look for a particular error clear the list
 * first or use a fresh builder.
 */
#include <gtest/gtest.h>

#include "tests/formmodel/builder_test_support.h"

namespace qo::formmodel {
namespace {

using platform::Variant;

// One row of the value table: title, def and type go in, while expected and use are what
// DoGetValue must hand back. The type of expected is compared too, so Variant(0) and
// Variant::Null() are different outcomes even though both can come with a false flag.
struct ValueCase {
    const char* name;
    const char* title;
    const char* def;
    std::uint16_t type;
    Variant expected;  // Unassigned: the value stays as it was
    bool use;
};

// Field 12 has a visible text and field 7 has none, so the same reference forms can be tried on a
// filled and on an empty field. An unused result still carries the requested type: P7 read as an
// integer gives 0 with use false, and read as a date gives Null with use false.
TEST(ValueDefinitions, TextForms) {
    test::PreparedBuilder b;
    b.form.GetField_("12", "").SetValueVisible("dwanaście");
    b.form.GetField_("7", "").SetValueVisible("");
    // The title decides only where def is empty or blank; the later rows have no title and depend
    // on def alone. A computed zero or empty text counts as not used: 2-2 gives 0 and false, while
    // 1.5*1 for a text element gives 1,5 with a decimal comma and true.
    const ValueCase cases[] = {
        {"title P_S reads its field", "P_S12", "", platform::varString, Variant("dwanaście"), true},
        {"title P_ reads its field", "P_12", "  ", platform::varString, Variant("dwanaście"), true},
        {"other titles give nothing", "X_12", "", platform::varString, Variant(), true},
        {"field reference", "", "p12", platform::varString, Variant("dwanaście"), true},
        {"empty field is not used", "", "P7", platform::varInteger, Variant(0), false},
        {"empty date field is null", "", "P7", platform::varDate, Variant::Null(), false},
        {"dash is the empty text", "", "-", platform::varString, Variant(""), true},
        {"text literal", "", "\"ab c\"", platform::varString, Variant("ab c"), true},
        {"text literal without closing quote", "", "\"ab c", platform::varString, Variant("ab c"),
         true},
        {"integer literal", "", "12", platform::varInteger, Variant(std::int64_t{12}), true},
        {"decimal point runs as a script", "", "12.5", platform::varDouble, Variant(12.5), true},
        {"script for a text", "", "IntToStr(5)", platform::varString, Variant("5"), true},
        {"zero result is not used", "", "2-2", platform::varInteger, Variant(0), false},
        {"empty text result is not used", "", "''", platform::varString, Variant(""), false},
        {"double for a text element", "", "1.5*1", platform::varString, Variant("1,5"), true},
        {"own result assignment", "", "begin Result := 'x' end; Result := Result + 'y'",
         platform::varString, Variant("xy"), true},
        {"empty result marks", "", "begin PustyWynik; Result := 5 end", platform::varInteger,
         Variant::Null(), true},
        {"hidden result", "", "begin UkryjWynik; Result := 5 end", platform::varInteger,
         Variant::Null(), false},
        {"own declarations", "", "var\n  i: Integer;\nbegin\n  i := 4;\n  Result := i * 2;\nend;",
         platform::varInteger, Variant(8), true},
    };
    for (const auto& c : cases) {
        b.element->SetTitle(c.title);
        // The flag starts as the opposite of the expected one, so a call that never writes it
        // fails the row.
        bool use = !c.use;
        Variant value;
        b.builder.DoGetValue(b.element, c.def, c.type, 0, use, value);
        EXPECT_EQ(use, c.use) << c.name;
        EXPECT_EQ(value.Type(), c.expected.Type()) << c.name;
        // Null and unassigned results are settled by the type check above, so the value comparison
        // is left to rows that hold a real value.
        if (!c.expected.IsEmptyOrNull()) {
            EXPECT_TRUE(value == c.expected) << c.name;
        }
    }
    // Errors pile up over the whole table, so one check after the loop covers every row.
    EXPECT_TRUE(b.builder.ListaBledowXML().Empty()) << b.builder.ListaBledowXML().Text();
}

// A bare expression is assigned to Result inside a function named Main. The function returns
// String here because Text asks for varString.
TEST(ValueDefinitions, ScriptIsWrappedAsAFunction) {
    test::PreparedBuilder b;
    EXPECT_EQ(b.Text("IntToStr(5)"), "5");
    // Pas is emptied by the next request only, so it still holds the last script.
    EXPECT_EQ(b.builder.PasInterpreter()->Pas().Text(),
              "function Main:String;\r\nbegin\r\nResult:=IntToStr(5)\r\nend;\r\n");
}

// Field 3 holds a value, a different visible text and link symbols, so each switch shows which of
// the three is read. The steps build on each other: the form stays in upper case from the first
// switch to the end of the test.
TEST(ValueDefinitions, FieldReadingFollowsTheSwitches) {
    test::PreparedBuilder b;
    TFormulField& f = b.form.GetField_("3", "");
    f.SetAsString("12,50");
    // The line break and the no-break space each come out as one plain space when the field is
    // read as text.
    f.SetValueVisible("łódź\r\nul.\u00A0Długa");
    f.SetLinkSymbols("3a,3b");
    EXPECT_EQ(b.Text("P3"), "łódź ul. Długa");
    b.form.SetUpperCaseDoc(true);
    EXPECT_EQ(b.Text("P3"), "ŁÓDŹ UL. DŁUGA");
    // The script is run for its effect, not its result: the setting outlasts the run and overrides
    // the form's upper-case switch for the next read.
    b.Text("NoUpperCase(True)");
    EXPECT_EQ(b.Text("P3"), "łódź ul. Długa");
    // With this switch on, the reference reads the stored 12,50 instead of the visible text, which
    // could not become an amount. Currency is scaled by 10000, so 12.50 gives 125000.
    b.builder.SetIsOrgValue(true);
    const Variant amount = b.Value("P3", platform::varCurrency);
    EXPECT_EQ(amount.Type(), platform::varCurrency);
    EXPECT_EQ(amount.ToCurrency().Scaled, 125000);
    b.builder.SetIsOrgValue(false);
    // In this mode a reference gives the field's symbol followed by its link symbols, with the
    // comma of 3a,3b turned into a space.
    b.builder.SetTESTXML(true);
    EXPECT_EQ(b.Text("P3"), "3 3a 3b");
}

TEST(ValueDefinitions, NullScriptResultFailsTheConversion) {
    test::PreparedBuilder b;
    b.form.GetField_("5", "").SetAsString("00000");  // a date of 0
    // The Value helper overwrites this with its own flag, which starts false, so the check below
    // shows that the failed conversion did not turn it on.
    bool use = true;
    const Variant value = b.Value("Dzien(5)", platform::varInteger, &use);
    // After the failure the value is still an integer 0 and not Null, so callers get the requested
    // type even when the script gives nothing usable.
    EXPECT_FALSE(use);
    EXPECT_EQ(value.Type(), platform::varInteger);
    EXPECT_EQ(value.ToInt32(), 0);
    EXPECT_NE(b.builder.ListaBledowXML().Text().find(
                  "Wystąpił błąd: Could not convert variant of type (Null) into type (Integer)"),
              std::string::npos)
        << b.builder.ListaBledowXML().Text();
    // A variant element takes the null as it is.
    EXPECT_TRUE(b.Value("Dzien(5)", platform::varVariant).IsNull());
}

TEST(ValueDefinitions, FailingScriptAddsOneErrorBlock) {
    test::PreparedBuilder b;
    // The same failing script runs three times, yet the list must hold a single block at the end.
    for (int i = 0; i < 3; ++i) b.Text("12abc");
    const platform::StringList& errors = b.builder.ListaBledowXML();
    ASSERT_GE(errors.Count(), 5);
    EXPECT_EQ(errors[0], "[Błędy interpretera skryptu w GetValue]");
    EXPECT_EQ(errors[errors.Count() - 2], "Result:=12abc");
    EXPECT_EQ(errors[errors.Count() - 1], "[Koniec - błędy interpretera skryptu]");
    // The search starts at offset 1 to step over the heading at offset 0, so any hit would be a
    // second block.
    EXPECT_EQ(errors.Text().find("[Błędy", 1), std::string::npos) << errors.Text();
    // The interpreter's own list is empty by now; the messages are left only in the builder's
    // list.
    EXPECT_TRUE(b.builder.PasInterpreter()->Errors().Empty());
}

// The builder's script limits hold for the start script and every value and condition: a run
// past them stops with its line in the error list, and the host gets control back.
TEST(ValueDefinitions, ScriptLimitsEndTheRun) {
    // Passing false keeps the constructor from calling Prepare. The limits must be in place before
    // Prepare, because that call runs the endless start script.
    test::PreparedBuilder b("procedure Start; begin while True do begin end end;", false);
    b.builder.SetScriptLimits({20000, 4096});
    ASSERT_TRUE(b.builder.Prepare(false, true));
    const std::string steps = "Skrypt przekroczył dopuszczalną liczbę kroków (20000)";
    const std::string text = "Tekst w skrypcie przekroczył dopuszczalną wielkość (4096 B)";
    EXPECT_NE(b.builder.ListaBledowXML().Text().find("[Błędy interpretera skryptu w Start]\r\n"
                                                     "Wystąpił błąd: " +
                                                     steps),
              std::string::npos)
        << b.builder.ListaBledowXML().Text();
    // The constructor returned before making an element, so the test makes the one that Text and
    // DoGetCondition need.
    b.element = b.builder.XSDXML()->NewObject<TXSDClass>();
    b.element->SetTitle("P_1");
    struct Case {
        const char* name;
        const char* def;
        // A reference to one of the two strings above, which live longer than the table.
        const std::string& line;
    };
    // The first row runs out of steps, the other two out of text. Doubling a 2-byte text twelve
    // times gives 8192 bytes, past the 4096 allowed long before 20000 steps are used, and the
    // padding row asks for 100000 characters in one call.
    const Case cases[] = {
        {"endless value", "begin while True do begin end; Result := 'x' end", steps},
        {"doubling value", "var s: String; begin s := 'ab'; while True do s := s + s end;", text},
        {"padding beyond the limit", "LoadChar('0', '7', 100000)", text},
    };
    for (const auto& c : cases) {
        // Clearing here makes each row produce its own message instead of finding the one left by
        // the row before.
        b.builder.ListaBledowXML().Clear();
        EXPECT_EQ(b.Text(c.def), "") << c.name;
        EXPECT_NE(b.builder.ListaBledowXML().Text().find("Wystąpił błąd: " + c.line),
                  std::string::npos)
            << c.name << ": " << b.builder.ListaBledowXML().Text();
    }
    // Starts true, so the stopped condition has to turn the flag off itself.
    bool use = true;
    b.builder.ListaBledowXML().Clear();
    b.builder.DoGetCondition(b.element, "begin repeat until False; Result := True end", 0, use);
    EXPECT_FALSE(use);
    EXPECT_NE(b.builder.ListaBledowXML().Text().find(steps), std::string::npos)
        << b.builder.ListaBledowXML().Text();
}

// An empty condition counts as met, and plain 1 and 0 work as true and false. The value 4 passed
// to DoGetCondition is what the script sees as Index.
TEST(ValueDefinitions, Conditions) {
    test::PreparedBuilder b;
    b.form.GetField_("1", "").SetValueVisible("1");
    struct Case {
        const char* condition;
        bool expected;
    } cases[] = {
        {"", true},
        {"1", true},
        {"0", false},
        {" 0 or true", false},
        {"1 = 1", true},
        {"Tekst(1) = '1'", true},
        {"Tekst(1) = '2'", false},
        {"begin Result := Index = 4 end", true},
    };
    for (const auto& c : cases) {
        bool use = !c.expected;
        b.builder.DoGetCondition(b.element, c.condition, 4, use);
        EXPECT_EQ(use, c.expected) << c.condition;
    }
    // Checked before the failing condition below, so the block found afterwards comes from that
    // condition alone.
    EXPECT_TRUE(b.builder.ListaBledowXML().Empty()) << b.builder.ListaBledowXML().Text();

    bool use = true;
    b.builder.DoGetCondition(b.element, "Nieznana(1)", 0, use);
    EXPECT_FALSE(use);
    const platform::StringList& errors = b.builder.ListaBledowXML();
    ASSERT_GE(errors.Count(), 4);
    EXPECT_EQ(errors[0], "[Błędy interpretera skryptu w GetCondition]");
    // The line before the closing mark is the condition's source, listed in upper case although it
    // was written as Nieznana(1).
    EXPECT_EQ(errors[errors.Count() - 2], "NIEZNANA(1)");
}

TEST(ValueDefinitions, ConditionRestoresTheCurrentForm) {
    test::PreparedBuilder b;
    TFormulData sub;
    sub.SetAliasSymbol("ZAL1");
    sub.GetField_("1", "").SetValueVisible("załącznik");
    b.form.GetField_("1", "").SetValueVisible("główny");
    ASSERT_GE(b.form.AddSubData(&sub), 0);

    // The script makes the attached form current, and Tekst(1) in the same run already reads from
    // it.
    EXPECT_EQ(b.Text("begin UstawFormularz('ZAL1'); Result := Tekst(1) end"), "załącznik");
    EXPECT_EQ(b.Text("P1"), "załącznik");  // the change lasts until a condition
    bool use = false;
    // The switch is used as an operand, so it has to give true for the second half to matter.
    // Inside the condition field 1 is that of PIT-11; afterwards the reference reads the attached
    // form again.
    b.builder.DoGetCondition(b.element, "UstawFormularz('PIT-11') and (Tekst(1) = 'główny')", 0,
                             use);
    EXPECT_TRUE(use);
    EXPECT_EQ(b.Text("P1"), "załącznik");

    // An unknown alias leaves no current form: a field reference is then not used.
    b.Text("UstawFormularz('BRAK')");
    EXPECT_NE(b.builder.ListaBledowXML().Text().find("Nieznany alias formularza: BRAK"),
              std::string::npos);
    bool used = true;
    b.Value("P1", platform::varString, &used);
    EXPECT_FALSE(used);
    sub.Notification(&b.form);
}

TEST(ValueDefinitions, NextFormOfACollectiveDocument) {
    test::PreparedBuilder b;
    TFormulData next;
    next.GetField_("1", "").SetValueVisible("następny");
    b.form.GetField_("1", "").SetValueVisible("pierwszy");
    // The handler captures this by reference, so changing it later changes the answer of the next
    // call without setting a new handler.
    TGetNextFormResult answer = gnfr_AddNext;
    b.builder.OnGetNextForm = [&](TDataXSDXML*, TFormulData*& main) {
        main = &next;
        return answer;
    };
    bool use = false;
    b.builder.DoGetCondition(b.element, "NextForm", 0, use);
    EXPECT_TRUE(use);
    EXPECT_EQ(b.Text("P1"), "następny");  // not restored after gnfr_AddNext
    answer = gnfr_Skip;
    // The handler still supplies a form, but the skip answer alone makes the condition false.
    b.builder.DoGetCondition(b.element, "NextForm", 0, use);
    EXPECT_FALSE(use);
}

}  // namespace
}  // namespace qo::formmodel
