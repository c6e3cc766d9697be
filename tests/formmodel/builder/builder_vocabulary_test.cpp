/*
 * Checks the functions that a definition's scripts can call on fields, forms, messages, exported
 * values, dialogs and files. Scripts run through the prepared builder's Text, and ExpectTexts
 * compares the resulting text and wants an empty error list after each one. The functions work on
 * the builder's main form and, by alias, on forms attached with AddSubData. A dialog function asks
 * the owner's callback, or leaves a record in DialogFallbacks when there is none. The plain
 * helpers behind the file functions are also called directly with tables of edge cases.
 */
#include "formmodel/builder/builder_vocabulary.h"

#include <gtest/gtest.h>

#include "tests/formmodel/builder_test_support.h"
#include "tests/formmodel/model_test_support.h"

namespace qo::formmodel {
namespace {

// The script is either a bare expression or a begin-end block that sets Result. The expected value
// is its text form, so a Boolean reads "True" and a fraction has a decimal comma.
struct ScriptCase {
    std::string script;
    std::string expected;
};

// The cases share one builder and run in order, so what a script writes is there for the next one.
void ExpectTexts(test::PreparedBuilder& b, const std::vector<ScriptCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(b.Text(c.script), c.expected) << c.script;
        EXPECT_TRUE(b.builder.ListaBledowXML().Empty())
            << c.script << ": " << b.builder.ListaBledowXML().Text();
        // Cleared after each case, so that one failing script is not blamed on those after it.
        b.builder.ListaBledowXML().Clear();
    }
}

// A function without an alias reads the main form, one with an alias reads the form it names, and
// 'zal' finds ZAL. Both forms have a field 1 with different amounts, so a mix-up of forms would
// show.
TEST(BuilderVocabulary, FieldFunctions) {
    test::PreparedBuilder b;
    TFormulData sub;
    sub.SetAliasSymbol("ZAL");
    ASSERT_GE(b.form.AddSubData(&sub), 0);
    b.form.GetField_("1", "").SetAsString("1234,5");
    b.form.GetField_("2", "").SetAsString("15");
    b.form.GetField_("3", "").SetAsString("15-03-2020");
    b.form.GetField_("4", "").SetAsString("0010");
    // Tekst turns the non-breaking space into a plain one, while TekstEx on field 5 of the
    // attached form returns it unchanged.
    b.form.GetField_("5", "").SetValueVisible("a\u00A0b");
    b.form.GetField_("6", "").SetAsString("100");
    // Counted from zero at the left, positions 1 and 3 are ticked: Tak(7, [1]) is True and Tak(7,
    // [0, 2]) is False. In the same way "0010" in field 4 gives switch number 2, and a text
    // without a tick gives 0.
    b.form.GetField_("7", "").SetAsString("0101");
    b.form.GetField_("8", "").SetAsString("x");
    sub.GetField_("1", "").SetAsString("7,25");
    sub.GetField_("5", "").SetValueVisible("c\u00A0d");
    // Suma adds amounts, 1234,5 + 100 = 1334,5. SumaTx joins texts, so fields 6 and 8 give "100x",
    // and the missing field 99 adds nothing and raises no error.
    ExpectTexts(b, {
                       {"Kwota(1)", "1234,5"},
                       {"Kwota('ZAL', 1)", "7,25"},
                       {"KwotaEx('zal', 1)", "7,25"},
                       {"IntToStr(Dzien(2))", "15"},
                       {"IntToStr(Dzien(3))", "15"},
                       {"IntToStr(Miesiac(3))", "3"},
                       {"IntToStr(Rok('PIT-11', 3))", "2020"},
                       {"IntToStr(Numer(6))", "100"},
                       {"IntToStr(DajNumerPrzelacznika(4))", "2"},
                       {"IntToStr(DajNumerPrzelacznika(8))", "0"},
                       {"Tekst(5)", "a b"},
                       {"Tekst('5')", "a b"},
                       {"TekstEx('ZAL', 5)", "c\u00A0d"},
                       {"Suma([1, 6])", "1334,5"},
                       {"SumaTx([6, 8, 99])", "100x"},
                       {"SumaEx('ZAL', [1])", "7,25"},
                       {"Tak(7, [1])", "True"},
                       {"Tak(7, [0, 2])", "False"},
                       {"UtworzPole(40)", "True"},
                   });
    EXPECT_EQ(b.form.GetField_("3", "").DataType(), TDataType::dt_Date);
    EXPECT_NE(b.form.GetField("40", "", false), nullptr);
    // Tekst and TekstEx can also stand on the left of an assignment. Each writes to its own form,
    // and both forms then hold a field 41 with a different text.
    b.Text("begin Tekst(41) := 'nowy'; Result := '' end");
    EXPECT_EQ(b.form.GetField_("41", "").AsString(), "nowy");
    b.Text("begin TekstEx('ZAL', 41) := 'zał'; Result := '' end");
    EXPECT_EQ(sub.GetField_("41", "").AsString(), "zał");
    // An unknown alias ends as a line in the error list and not as an exception to the caller.
    // ExpectTexts cannot be used for this, as it demands an empty list.
    b.Text("Tekst('BRAK', 1)");
    EXPECT_NE(
        b.builder.ListaBledowXML().Text().find("Wystąpił błąd: Nieznany alias formularza: BRAK"),
        std::string::npos);
    sub.Notification(&b.form);
}

// Tekst and TekstEx upper-case by the form that holds the field, whichever form is current.
TEST(BuilderVocabulary, TextCaseFollowsTheFieldsForm) {
    struct Case {
        const char* name;
        bool mainUpper, subUpper;
        const char* script;
        const char* expected;
    };
    // The two forms have opposite settings in each case, so taking the setting from the wrong form
    // would change the letter case of the result. The Polish letters show that the upper-casing
    // goes beyond ASCII.
    const Case cases[] = {
        {"attached form upper, main not", false, true, "TekstEx('ZAL', 1)", "ŻÓŁW"},
        {"main form upper, attached not", true, false, "TekstEx('ZAL', 1)", "żółw"},
        {"main form upper, own field", true, false, "Tekst(1)", "KOT"},
        {"main form by its alias", false, true, "TekstEx('PIT-11', 1)", "kot"},
    };
    for (const auto& c : cases) {
        test::PreparedBuilder b;
        TFormulData sub;
        sub.SetAliasSymbol("ZAL");
        ASSERT_GE(b.form.AddSubData(&sub), 0);
        b.form.SetUpperCaseDoc(c.mainUpper);
        sub.SetUpperCaseDoc(c.subUpper);
        b.form.GetField_("1", "").SetValueVisible("kot");
        sub.GetField_("1", "").SetValueVisible("żółw");
        EXPECT_EQ(b.Text(c.script), c.expected) << c.name;
        sub.Notification(&b.form);
    }
}

// Both attached forms have the same project symbol and differ in their alias. DajAliasFormularza
// therefore takes a number counted from 1: 2 gives PITR2, and 3, past the last form, gives an
// empty text.
TEST(BuilderVocabulary, FormAndGenerationFunctions) {
    test::PreparedBuilder b;
    TFormulData first, second;
    first.SetProjectSymbol("PIT-R");
    first.SetAliasSymbol("PITR1");
    second.SetProjectSymbol("PIT-R");
    second.SetAliasSymbol("PITR2");
    b.form.AddSubData(&first);
    b.form.AddSubData(&second);
    ExpectTexts(b, {
                       {"DajGlownyAlias", "PIT-11"},
                       {"CzyJestFormularz('pitr2')", "True"},
                       {"CzyJestFormularz('PIT11')", "True"},
                       {"CzyJestFormularz('X')", "False"},
                       {"DajAliasFormularza('pit-r', 2)", "PITR2"},
                       {"DajAliasFormularza('pit-r', 3)", ""},
                       {"SetMaxCount(3)", "True"},
                       {"SetUseRequired(True)", "True"},
                       {"CheckModuleVersion(27, 'za stara')", "True"},
                   });
    // The setters act on the element the script runs for, so their effect is checked there and not
    // only by the returned True.
    EXPECT_EQ(b.element->MaxCount(), 3);
    EXPECT_TRUE(b.element->UseRequired());
    bool use = false;
    platform::Variant index;
    // The 6 passed here is what the script sees as Index.
    b.builder.DoGetValue(b.element, "IntToStr(Index)", platform::varString, 6, use, index);
    EXPECT_EQ(platform::VarToStr(index), "6");
    // Version 27 was accepted above and 28 is refused, with the script's own message as the text
    // of the error.
    b.Text("CheckModuleVersion(28, 'Wymagana nowsza wersja')");
    EXPECT_NE(b.builder.ListaBledowXML().Text().find("Wystąpił błąd: Wymagana nowsza wersja"),
              std::string::npos);
    first.Notification(&b.form);
    second.Notification(&b.form);
}

TEST(BuilderVocabulary, MessagesAndExportValues) {
    test::PreparedBuilder b;
    std::vector<std::string> infos;
    b.builder.OnAddInfo = [&](TDataXSDXML*, const std::string& tx) { infos.push_back(tx); };
    b.Text("begin AddErr('błąd własny'); AddInfo('informacja'); Result := '' end");
    EXPECT_EQ(b.builder.ListaBledowXML().Text(), "błąd własny\r\n");
    // AddInfo puts an empty line before its text and also calls the owner, while AddErr only adds
    // to the error list here.
    EXPECT_EQ(b.builder.ListaInfoXML().Text(), "\r\ninformacja\r\n");
    EXPECT_EQ(infos, std::vector<std::string>{"informacja"});
    // The line written on purpose has to go, or the first case below would fail on it.
    b.builder.ListaBledowXML().Clear();

    // Exported names ignore letter case, and assigning an empty text removes the value again. With
    // no callbacks set, EdytujMemo returns its text unchanged and SelectFileDlg returns an empty
    // name; each leaves one record.
    ExpectTexts(b, {
                       {"begin Eksport('NIP') := '123'; Result := Import('nip') end", "123"},
                       {"begin Eksport('NIP') := ''; Result := Import('NIP') end", ""},
                       {"EdytujMemo('Uwagi', 'linia')", "linia"},
                       {"SelectFileDlg('Plik', 'a.pdf', 'PDF|*.pdf', 1)", ""},
                   });
    EXPECT_FALSE(b.builder.ExportValues().IsKey("NIP"));
    ASSERT_EQ(b.builder.DialogFallbacks().size(), 2u);
    EXPECT_EQ(b.builder.DialogFallbacks()[0].Kind, "EditMemo");
    EXPECT_EQ(b.builder.DialogFallbacks()[1].Kind, "SelectFile");

    b.builder.OnEditMemo = [](TDataXSDXML*, const std::string& caption, std::string& lines) {
        lines = caption + ":" + lines;
        return true;
    };
    b.builder.OnSelectFile = [](TDataXSDXML*, const std::string&, const std::string& name,
                                const std::string&,
                                int index) { return "/tmp/" + name + std::to_string(index); };
    // With callbacks set, their answers become the results: the file dialog gets name and index,
    // so "a.pdf" and 2 give "/tmp/a.pdf2". No further fallback is recorded, and the next record is
    // therefore the third.
    ExpectTexts(b, {
                       {"EdytujMemo('Uwagi', 'linia')", "Uwagi:linia"},
                       {"SelectFileDlg('Plik', 'a.pdf', 'PDF|*.pdf', 2)", "/tmp/a.pdf2"},
                   });

    // Komunikat's box goes to the owner; without one it is recorded, never an error line.
    ExpectTexts(b, {{"Komunikat('Sprawdź dane')", "Sprawdź dane"}});
    ASSERT_EQ(b.builder.DialogFallbacks().size(), 3u);
    EXPECT_EQ(b.builder.DialogFallbacks()[2].Kind, "MessageBox");
    EXPECT_EQ(b.builder.DialogFallbacks()[2].Caption, "Informacja");
    EXPECT_EQ(b.builder.DialogFallbacks()[2].Text, "Sprawdź dane");
    std::vector<std::string> boxes;
    b.builder.OnMessageBox = [&](TDataXSDXML*, const std::string& text, const std::string& caption,
                                 TMessageBoxType type, TMessageBoxButtons buttons) {
        // The two digits at the end are flags for the information type and the OK button, so "11"
        // means that both arrived as expected.
        boxes.push_back(caption + ":" + text + ":" + std::to_string(type == mbb_Information) +
                        std::to_string(buttons == mbb_OK));
        return mbr_OK;
    };
    ExpectTexts(b, {{"Komunikat('Drugi')", "Drugi"}});
    EXPECT_EQ(boxes, std::vector<std::string>{"Informacja:Drugi:11"});
    EXPECT_EQ(b.builder.DialogFallbacks().size(), 3u);
}

TEST(BuilderVocabulary, FileFunctions) {
    test::TempDir dir;
    const auto file = dir.Write("skan.JPG", "x");
    // A size moves to the next unit only above 1024: 1024 stays in bytes and 1025 becomes 1 KB.
    // 1572864 is 1.5 times 1048576, hence "1,5 MB". The last value is one above 2 to the power of
    // 32 and needs 64-bit arithmetic. Zero leaves only the unit, with its space.
    struct SizeCase {
        std::int64_t size;
        const char* text;
    } sizes[] = {
        {0, " B"},           {1024, "1024 B"},     {1025, "1 KB"},
        {1572864, "1,5 MB"}, {5368709120, "5 GB"}, {4294967297, "4 GB"},
    };
    for (const auto& c : sizes) EXPECT_EQ(FormatByteSize(c.size), c.text) << c.size;

    // Letter case, a leading dot, a media type and the spellings tif and tiff make no difference.
    // An empty type matches a name without extension, and a dot in a folder name does not count as
    // one.
    struct ExtCase {
        const char* file;
        const char* type;
        bool expected;
    } exts[] = {
        {"scan.JPG", "image/jpeg", true}, {"a.tiff", "tif", true},
        {"a.pdf", ".PDF", true},          {"bez", "", true},
        {"a.xml", "pdf", false},          {"/x/y.z/plik", "z", false},
    };
    for (const auto& c : exts)
        EXPECT_EQ(CheckFileExt(c.file, c.type), c.expected) << c.file << " " << c.type;

    EXPECT_TRUE(ScriptFileExists(file.string()));
    // The same file, but reached through a "." step, is refused, and so are a relative name and an
    // empty one.
    EXPECT_FALSE(ScriptFileExists((dir.Path() / "." / "skan.JPG").string()));
    EXPECT_FALSE(ScriptFileExists("skan.JPG"));
    EXPECT_FALSE(ScriptFileExists(""));
    EXPECT_EQ(ScriptExtractFileName("/a/b/c.pdf"), "c.pdf");
    EXPECT_EQ(ScriptExtractFileName("c.pdf"), "c.pdf");
    // Surrounding spaces are ignored and an empty text passes as a number.
    EXPECT_TRUE(IsNumber(" 0123 "));
    EXPECT_TRUE(IsNumber(""));
    EXPECT_FALSE(IsNumber("12a"));
    // A limit of 0 stands for 5242880 bytes, which is 5 times 1024 times 1024. The limit itself is
    // still allowed and one byte more is not.
    EXPECT_TRUE(AttachmentsSizeAllowed(5242880, 0));
    EXPECT_FALSE(AttachmentsSizeAllowed(5242881, 0));
    EXPECT_TRUE(AttachmentsSizeAllowed(10, 10));

    test::PreparedBuilder b;
    // The same helpers reached under their script names, with the answers given when there are no
    // attachments.
    ExpectTexts(b, {
                       {"FormatByteSize(1025)", "1 KB"},
                       {"FileExists('" + file.string() + "')", "True"},
                       {"ExtractFileName('/a/b/c.pdf')", "c.pdf"},
                       {"CheckAttachmentsSize(0)", "True"},
                       {"IntToStr(GetAttachmentsSize(0))", "0"},
                       {"AddAttachment('/a.pdf', 'a')", "False"},
                       {"MakeFileFilter('x')", ""},
                       {"IntToStr(GetFilterIndex('x', 'y'))", "-1"},
                   });
}

}  // namespace
}  // namespace qo::formmodel
