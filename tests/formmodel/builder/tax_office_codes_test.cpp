/*
 * Checks how the name of a tax office typed into a form field becomes a four-digit code. The first
 * tests cover the building blocks: finding a code inside the text, the cache of names already
 * resolved, and the built-in lists. The later ones drive the whole lookup, which can use a code in
 * the text, the cache, an office directory loaded from a library, or a choice made by the user in
 * a dialog. Callbacks on the builder stand in for the user interface, and the tests record what
 * reaches them. A spouse's form uses a separate cache, and the code list library counts only from
 * a certain version on.
 */
#include "formmodel/builder/tax_office_codes.h"

#include <gtest/gtest.h>

#include "formmodel/builder/tax_office_libs.h"
#include "platform/codepage.h"
#include "platform/module_paths.h"
#include "tests/formmodel/builder_test_support.h"
#include "tests/formmodel/model_test_support.h"

namespace qo::formmodel {
namespace {

// Root of the folders with the fake libraries; each test picks a subfolder, and with it the
// library to load.
const std::filesystem::path kFakes = QO_FAKE_TAX_OFFICE_DIR;

// A code is exactly four digits standing as a word of its own, so 12070 and 12a7 do not count. Its
// place matters as well: it is found as the first or second of three words but not as the last.
// Two codes in one text are ambiguous and give an empty result.
TEST(TaxOfficeCodes, CodeInAText) {
    struct Case {
        const char* text;
        const char* code;
    } cases[] = {
        {"1207 Urząd Skarbowy", "1207"},
        {"Urząd 1207 Kraków", "1207"},
        {"Urząd Skarbowy 1207", ""},
        {"  1207  ", "1207"},
        {"1207 1208 Urząd", ""},
        {"12070 Urząd", ""},
        {"12a7 Urząd", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KodZTekstu(c.text), c.code) << c.text;
    EXPECT_TRUE(CzyKod4("0202"));
    EXPECT_FALSE(CzyKod4("202"));
}

// Names are compared without regard to case and blanks, so the second SetKod hits the existing
// entry and 9999 is dropped. An empty name or an empty code is not stored, which leaves a count of
// 1.
TEST(TaxOfficeCodes, CacheSharesNamesAndKeepsTheFirstAnswer) {
    TKodyUS cache;
    cache.SetKod("Urząd Skarbowy w Kole", "3010");
    cache.SetKod("URZĄD  SKARBOWY W KOLE", "9999");
    cache.SetKod("", "1");
    cache.SetKod("Pusty", "");
    EXPECT_EQ(cache.GetKod("urządskarbowywkole"), "3010");
    EXPECT_EQ(cache.GetKod("Pusty"), "");
    EXPECT_EQ(cache.Count(), 1);
}

TEST(TaxOfficeCodes, BuiltInCodeLists) {
    test::PreparedBuilder b;
    struct Case {
        const char* name;
        const char* code;
    } offices[] = {
        {"Urząd Skarbowy w Kole", "3010"},
        {"urząd skarbowy  w kole", "3010"},
        {"Drugi Urząd Skarbowy w Gdańsku", "2206"},
        {"Urząd Skarbowy w", ""},  // the beginning of several documentations
        {"Nieznany", ""},
    };
    // Letter case and doubled blanks do not matter, but a name that is only the common beginning
    // of several entries must give nothing, not the first match.
    for (const auto& c : offices) EXPECT_EQ(b.builder.KodUSZListy(c.name), c.code) << c.name;
    EXPECT_EQ(b.builder.PelnyKodNaczelnika("0202"),
              "0202 - NACZELNIK URZĘDU SKARBOWEGO W BOLESŁAWCU");
    EXPECT_EQ(b.builder.NazwaNaczelnikaZListy("0203"),
              "NACZELNIK URZĘDU SKARBOWEGO W BYSTRZYCY KŁODZKIEJ");
    EXPECT_EQ(b.builder.PelnyKodNaczelnika("Nieznany"), "");
    // The documentation matches the name, but the text holds no code value to go with it, so the
    // result is empty.
    EXPECT_EQ(KodUrzeduZXSD("A", "<xsd:documentation>A</xsd:documentation>"), "");
    // UTF-8 bytes that went through Windows-1250 come back.
    EXPECT_EQ(DekodujTekst(platform::Cp1250ToUtf8("żółw")), "żółw");
    // Text that is already correct must pass through unchanged.
    EXPECT_EQ(DekodujTekst("Łódź"), "Łódź");
}

// A prepared builder wired to an office directory of the test's choice, with the report lines
// collected for inspection.
struct OfficeFixture : test::PreparedBuilder {
    explicit OfficeFixture(const std::filesystem::path& folder) : dir({folder}) {
        builder.SetTaxOfficeLibraries(&dir, &upo);
        // The callback captures this, so a fixture has to stay where it was constructed.
        builder.OnAddRaport = [this](TDataXSDXML*, const std::string& tx) { report.push_back(tx); };
    }
    std::string Office(const std::string& name, bool quiet = false) {
        // Both the visible value and the string value of field 9 are set, so the lookup sees the
        // same name whichever it reads.
        form.GetField_("9", "").SetValueVisible(name);
        form.GetField_("9", "").SetAsString(name);
        return builder.SzukajKodUS(&form, "9", false, quiet);
    }
    TGlobalRec dir;
    std::vector<std::string> report;
};

// The cases share one fixture and depend on their order, because the expected cache count builds
// up from row to row. A code found in the text is not cached, a resolved name adds one entry, a
// repeat in other letter case adds none, and a failed lookup leaves the count alone.
TEST(TaxOfficeCodes, OfficeLookupWithTheDirectory) {
    OfficeFixture f(kFakes / "fake_usadr");
    struct Case {
        const char* name;
        const char* code;
        int cached;  // cache entries afterwards
    } cases[] = {
        {"1207 Urząd Skarbowy Kraków", "1207", 0},
        {"Urząd Skarbowy w Kole", "3010", 1},
        {"Pierwszy Urząd Skarbowy w Gdańsku", "2206", 2},
        {"Urząd Skarbowy w Kole, ul. Długa 1", "3010", 3},
        {"Urząd Skarbowy Kraków-Krowodrza", "1207", 4},
        {"urząd skarbowy kraków-krowodrza", "1207", 4},
        {"Urząd Skarbowy Opole Miasto", "", 4},  // a row of seven fields gives no code
        {"Urząd Skarbowy Sopot", "", 4},         // an empty name part never matches
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.Office(c.name), c.code) << c.name;
        EXPECT_EQ(f.builder.KodUSXML(0).Count(), c.cached) << c.name;
    }
    EXPECT_TRUE(f.report.empty());
    // This form is not a spouse's, so the second cache must stay untouched.
    EXPECT_EQ(f.builder.KodUSXML(1).Count(), 0);

    f.form.GetField_("10", "").SetAsString("Naczelnik Urzędu Skarbowego w Bolesławcu");
    // The result is the code together with the full title, unlike the office lookup, which returns
    // the code alone.
    EXPECT_EQ(f.builder.SzukajKodNaczelnikaUS(&f.form, "10", false),
              "0202 - NACZELNIK URZĘDU SKARBOWEGO W BOLESŁAWCU");
}

TEST(TaxOfficeCodes, MissingDirectoryReportsOnce) {
    test::TempDir empty;
    OfficeFixture f(empty.Path());
    // The code comes from the text itself, so it is returned even though no directory can confirm
    // it; the doubt goes into the report.
    EXPECT_EQ(f.Office("1207"), "1207");
    const std::string self = platform::LibraryModulePath().string();
    // Stops the test here if a line is missing, since both entries are indexed next.
    ASSERT_EQ(f.report.size(), 2u);
    EXPECT_EQ(f.report[0], self + ": Brak biblioteki urzędów skarbowych: " +
                               (empty.Path() / "USADR.D32").string() + ".");
    EXPECT_EQ(f.report[1], "Poprawność kodu: \"1207\" nie została sprawdzona!");
    EXPECT_EQ(f.builder.ListaBledowXML().Text(), "");  // silent: no box

    f.report.clear();
    int asked = 0;
    // With an input box available the user is asked to confirm the code. The typed code is part of
    // the caption, and the default is empty, so it has to be entered again.
    f.builder.OnInputBox = [&](TDataXSDXML*, const std::string& caption, const std::string& label,
                               const std::string& def) {
        ++asked;
        EXPECT_EQ(caption, "Wprowadź kod Urzędu Skarbowego 1471");
        EXPECT_EQ(label, "Kod Urzędu Skarbowego:");
        EXPECT_EQ(def, "");
        return std::string("1471");
    };
    EXPECT_EQ(f.Office("1471"), "1471");
    EXPECT_EQ(f.Office("1471"), "1471");  // the answer is kept
    EXPECT_EQ(asked, 1);
    // The missing library was already reported by the first lookup of this fixture and must not be
    // named again.
    EXPECT_TRUE(f.report.empty());
    EXPECT_EQ(f.Office("Cokolwiek", true), "");  // quiet: no dialogs
    EXPECT_EQ(asked, 1);

    // A file of that name that is no shared object is named as a load error.
    test::TempDir broken;
    const auto file = broken.Write("USADR.D32", "to nie jest biblioteka");
    // A new fixture is needed because it gets its own directory object for this folder. The file
    // exists this time, so the message speaks of a loading error and not of a missing library.
    OfficeFixture g(broken.Path());
    EXPECT_EQ(g.Office("1207"), "1207");
    ASSERT_EQ(g.report.size(), 2u);
    EXPECT_EQ(g.report[0],
              self + ": Błąd ładowania biblioteki urzędów skarbowych: " + file.string() + ".");
    EXPECT_EQ(g.report[1], "Poprawność kodu: \"1207\" nie została sprawdzona!");
}

TEST(TaxOfficeCodes, PickListAndMessageBox) {
    OfficeFixture f(kFakes / "fake_usadr");
    std::vector<std::string> boxes;
    // Captured by reference, so changing it further down changes what the next message box
    // returns.
    TMessageBoxResult answer = mbr_OK;
    f.builder.OnMessageBox = [&](TDataXSDXML*, const std::string& text, const std::string& caption,
                                 TMessageBoxType, TMessageBoxButtons buttons) {
        boxes.push_back(caption + "|" + text);
        EXPECT_EQ(buttons, mbb_OKCancel);
        return answer;
    };
    std::vector<std::string> shown;
    f.builder.OnListboxSelectItem = [&](TDataXSDXML*, const std::string& caption,
                                        const std::string&, const platform::StringList& lista,
                                        std::uint8_t kind, std::string& selected, int def) {
        shown.push_back(caption);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(def, -1);
        EXPECT_EQ(lista.Text(), "Pierwszy Urząd Skarbowy w Gdańsku\r\nUrząd Skarbowy w Kole\r\n");
        // The handler picks the second entry, the office in Koło, which is why the lookups below
        // expect 3010.
        selected = lista[1];
        return 1;
    };
    EXPECT_EQ(f.Office("Urząd nieznany"), "3010");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Tworzenie danych do wysłania ...|Program nie potrafi rozpoznać Urzędu Skarbowego "
              "wg. wpisanej nazwy:\n\n\"Urząd nieznany\".\n\nPo naciśnięciu [OK] pojawi się lista "
              "Urzędów Skarbowych.\nProszę wybrać właściwy Urząd Skarbowy.");
    EXPECT_EQ(shown, std::vector<std::string>{"Wybór Urzędu Skarbowego"});
    // The choice was remembered under the unknown name, so neither the box nor the list appears
    // again.
    EXPECT_EQ(f.Office("Urząd nieznany"), "3010");  // asked once
    EXPECT_EQ(boxes.size(), 1u);

    // An empty name takes the chosen one.
    EXPECT_EQ(f.Office(""), "3010");
    EXPECT_EQ(boxes.back(),
              "Tworzenie danych do wysłania ...|Nie wpisano nazwy Urzędu Skarbowego PIT-11. Po "
              "naciśnięciu [OK] pojawi się lista Urzędów Skarbowych.\nProszę wybrać Urząd "
              "Skarbowy podatnika.");
    // Cancelling the message ends the lookup with an empty code before the list opens. The list
    // was shown twice in all, for the unknown name and for the empty one.
    answer = mbr_Cancel;
    EXPECT_EQ(f.Office("Inny nieznany"), "");
    EXPECT_EQ(shown.size(), 2u);
}

// A script gets an empty string when a lookup fails, and the reason goes into the error list,
// which is cleared between the steps so that each check sees only its own messages.
TEST(TaxOfficeCodes, ScriptFunctionsReportEmptyCodes) {
    OfficeFixture f(kFakes / "fake_usadr");
    f.form.GetField_("9", "").SetAsString("Urząd Skarbowy w Kole");
    f.form.GetField_("8", "").SetAsString("Nieznany");
    EXPECT_EQ(f.Text("DajKodUs(9)"), "3010");
    EXPECT_EQ(f.Text("DajKodUsEx('PIT-11', 9)"), "3010");
    EXPECT_EQ(f.Text("DajKodUs(8)"), "");
    EXPECT_NE(f.builder.ListaBledowXML().Text().find(
                  "W formularzu PIT-11 nie można odczytać urzędu skarbowego."),
              std::string::npos)
        << f.builder.ListaBledowXML().Text();
    f.builder.ListaBledowXML().Clear();

    f.form.GetField_("10", "").SetAsString("Naczelnik Urzędu Skarbowego w Bolesławcu");
    f.form.GetField_("11", "").SetAsString("Naczelnik nieznany");
    const std::string head = "0202 - NACZELNIK URZĘDU SKARBOWEGO W BOLESŁAWCU";
    EXPECT_EQ(f.Text("DajKodNaczelnikaUs(10)"), head);
    // The same function accepts the field number alone or preceded by the form symbol.
    EXPECT_EQ(f.Text("DajKodNaczelnikaUs('PIT-11', 10)"), head);
    EXPECT_EQ(f.Text("DajKodNaczelnikaUsEx('PIT-11', 10)"), head);
    EXPECT_TRUE(f.builder.ListaBledowXML().Empty()) << f.builder.ListaBledowXML().Text();
    EXPECT_EQ(f.Text("DajKodNaczelnikaUs(11)"), "");
    EXPECT_NE(f.builder.ListaBledowXML().Text().find(
                  "W formularzu PIT-11 nie można odczytać naczelnika urzędu skarbowego."),
              std::string::npos)
        << f.builder.ListaBledowXML().Text();
    f.builder.ListaBledowXML().Clear();

    // One failed search leaves two messages: one from the search itself, naming the type and the
    // given description, and one naming the form and the value.
    EXPECT_EQ(f.Text("SzukajKod('TKodKraju', 1, 'Polska', 'kraju')"), "");
    const std::string errors = f.builder.ListaBledowXML().Text();
    EXPECT_NE(errors.find("Program nie może rozpoznać wpisanej nazwy (\"TKodKraju\") dla: "
                          "\"kraju\" "),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("W formularzu PIT-11 nie można odczytać kodu typu TKodKraju dla Polska."),
              std::string::npos)
        << errors;
}

// The form's alias decides whose data it holds: an ending of _mal or _M selects the second cache
// and the word for the spouse in the prompt.
TEST(TaxOfficeCodes, SpouseFormUsesTheSecondCache) {
    struct Case {
        const char* alias;
        int cache;
        const char* whose;
    } cases[] = {
        {"PIT-37", 0, "podatnika"},
        {"PIT-37_mal", 1, "małżonka"},
        {"PIT37_M", 1, "małżonka"},
    };
    for (const auto& c : cases) {
        test::PreparedBuilder b("", false);
        TGlobalRec dir({kFakes / "fake_usadr"});
        b.builder.SetTaxOfficeLibraries(&dir, &b.upo);
        b.form.SetAliasSymbol(c.alias);
        // Called here by hand, after the libraries and the alias are set, so that preparation
        // already works with both. The element created next needs the XSDXML object, which has to
        // exist by then.
        ASSERT_TRUE(b.builder.Prepare(false, true)) << c.alias;
        b.element = b.builder.XSDXML()->NewObject<TXSDClass>();
        b.form.GetField_("9", "").SetAsString("Urząd Skarbowy w Kole");
        EXPECT_EQ(b.Text("DajKodUs(9)"), "3010") << c.alias;
        EXPECT_EQ(b.builder.KodUSXML(c.cache).Count(), 1) << c.alias;
        // The index flips between 0 and 1, so this looks at the cache that must have stayed empty.
        EXPECT_EQ(b.builder.KodUSXML(1 - c.cache).Count(), 0) << c.alias;

        std::string box;
        b.builder.OnMessageBox = [&](TDataXSDXML*, const std::string& text, const std::string&,
                                     TMessageBoxType, TMessageBoxButtons) {
            box = text;
            return mbr_Cancel;
        };
        b.builder.OnListboxSelectItem = [](TDataXSDXML*, const std::string&, const std::string&,
                                           const platform::StringList&, std::uint8_t, std::string&,
                                           int) { return -1; };
        // Field 8 was never filled, which leads to the prompt for an empty name, the text that
        // mentions the taxpayer or the spouse.
        EXPECT_EQ(b.Text("DajKodUs(8)"), "") << c.alias;
        EXPECT_EQ(box, std::string("Nie wpisano nazwy Urzędu Skarbowego PIT-11. Po naciśnięciu "
                                   "[OK] pojawi się lista Urzędów Skarbowych.\nProszę wybrać "
                                   "Urząd Skarbowy ") +
                           c.whose + ".")
            << c.alias;
    }
}

// The number after UPOA_ is compared as a number: 10 passes although it sorts before 4 as text,
// and 04 equals 4. Version 3, a missing number and another prefix are refused.
TEST(TaxOfficeCodes, CodeListLibraryVersionGate) {
    struct Case {
        const char* version;
        bool usable;
    } cases[] = {{"UPOA_4", true}, {"UPOA_10", true}, {"UPOA_3", false}, {"UPOA_04", true},
                 {"UPOA_", false}, {"UPOB_9", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(UPOLibVersionUsable(c.version), c.usable) << c.version;

    for (const auto& [folder, code] :
         {std::pair{"fake_upolib_new", "9901"}, std::pair{"fake_upolib_old", ""}}) {
        test::PreparedBuilder b;
        TUPOLib upo({kFakes / folder});
        b.builder.SetTaxOfficeLibraries(&b.usadr, &upo);
        EXPECT_EQ(b.builder.KodUSZListy("Urząd z biblioteki"), code) << folder;
        // A usable library replaces the built-in lists instead of adding to them, so the office in
        // Koło is no longer found. With the old library the built-in lists stay in force and give
        // 3010.
        EXPECT_EQ(b.builder.KodUSZListy("Urząd Skarbowy w Kole"),
                  std::string(folder) == "fake_upolib_new" ? "" : "3010")
            << folder;
    }
}

}  // namespace
}  // namespace qo::formmodel
