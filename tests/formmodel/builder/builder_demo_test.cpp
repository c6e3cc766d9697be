// A real form end to end: the definition and form data of tests/fixtures/builder with the
// ministry's PIT-11 (29) schema set, checked by xmllint through the set's catalog.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "formmodel/builder/declaration_builder.h"
#include "formmodel/builder/export_values.h"
#include "formmodel/builder/tax_office_libs.h"
#include "formmodel/formset/zestaw_formularzy.h"
#include "tests/formmodel/model_test_support.h"
#include "tests/support/test_paths.h"

namespace qo::formmodel {
namespace {

// The schema files of a ministry set by their original URLs, as its catalog maps them.
std::map<std::string, std::filesystem::path> CatalogOf(const std::filesystem::path& set) {
    // Keys are the system identifiers exactly as the catalog writes them, values are paths below
    // the set's folder. Should an identifier occur twice, the later entry wins.
    std::map<std::string, std::filesystem::path> files;
    const std::string text = test::ReadFile(set / "catalog.xml");
    // The pattern needs uri straight after systemId with one space between them; an entry written
    // otherwise is passed over.
    const std::regex entry("<system systemId=\"([^\"]+)\" uri=\"([^\"]+)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
        files[(*it)[1]] = set / (*it)[2].str();
    return files;
}

// A builder with the PIT-11 definition, its schema source and one loaded form. The libraries are
// declared before the builder and so outlive it. The report callback holds this, so a Demo must
// stay where it was built, and form points into forms.
struct Demo {
    explicit Demo(const std::filesystem::path& ministry) : set(ministry / "PIT-11") {
        builder.SetHostFolder(std::filesystem::path());
        builder.SetTaxOfficeLibraries(&usadr, &upo);
        const auto catalog = CatalogOf(set);
        // The map is captured by copy because the local one ends with the constructor. Returning
        // false for an unknown address tells the builder that this source has no such schema.
        builder.OnLoadXSD = [catalog](TDataXSDXML*, const std::string& url, std::string& s) {
            const auto it = catalog.find(url);
            if (it == catalog.end()) return false;
            s = test::ReadFile(it->second);
            return true;
        };
        builder.OnAddRaport = [this](TDataXSDXML*, const std::string& tx) { report.push_back(tx); };
        // With empty data AddDigX reads the definition from the path. An ASSERT cannot be used in
        // a constructor, hence EXPECT, and the tests check form themselves before they use it.
        EXPECT_TRUE(builder.AddDigX(qo::test::Fixture("builder/PIT11_29.DIGX").string(), ""));
        platform::StringList data;
        data.SetText(test::ReadFile(qo::test::Fixture("builder/pit11_form.ini")));
        forms.LoadFromStrings(data);
        form = forms.Items(0);
    }
    // Generates from the form as it stands and leaves the texts in xml and forUser. The error list
    // is cleared first, so that a second run shows only its own errors. The break flag is dropped
    // here; a test that needs it calls GenerateXML itself.
    bool Generate() {
        builder.ListaBledowXML().Clear();
        builder.SetMainFormulDataToXML(form);
        std::string attachments;
        bool userBreak = false;
        return builder.GenerateXML(false, true, xml, forUser, attachments, userBreak);
    }
    // xmllint's verdict on the text, offline, through the set's catalog.
    int Lint(const std::string& text) const {
        const auto file = dir.Write("declaration.xml", text);
        // The cd lets catalog.xml and main.xsd be given by bare names. The catalog maps the
        // schemas' addresses to local files, and --nonet keeps xmllint off the network. Both
        // output streams go to lint.txt, which LintOutput reads.
        const std::string command = "cd '" + set.string() +
                                    "' && XML_CATALOG_FILES=catalog.xml xmllint --nonet --noout "
                                    "--schema main.xsd '" +
                                    file.string() + "' > '" + (dir.Path() / "lint.txt").string() +
                                    "' 2>&1";
        // Zero means that the document is valid. Any failure gives another number, a missing
        // xmllint included.
        return std::system(command.c_str());
    }
    // Holds the messages of the latest Lint call, so Lint has to run first. In the tests this is
    // so, because the streamed text is evaluated only after the comparison has failed.
    std::string LintOutput() const { return test::ReadFile(dir.Path() / "lint.txt"); }

    std::filesystem::path set;
    test::TempDir dir;
    TGlobalRec usadr{{}};
    TUPOLib upo{{}};
    TDataXSDXML builder;
    TZestawFormularzy forms;
    TFormulData* form = nullptr;
    std::string xml, forUser;
    std::vector<std::string> report;
};

TEST(BuilderDemo, RealFormPassesTheMinistrySchema) {
    QO_REQUIRE_MINISTRY(ministry);
    Demo d(ministry);
    ASSERT_NE(d.form, nullptr);
    const bool ok = d.Generate();
    EXPECT_TRUE(ok) << d.builder.ListaBledowXML().Text();
    EXPECT_EQ(d.Lint(d.xml), 0) << d.LintOutput() << "\n" << d.xml;
    EXPECT_NE(d.xml.find("<tns:KodUrzedu>3010</tns:KodUrzedu>"), std::string::npos) << d.xml;
    EXPECT_NE(d.xml.find("<tns:P_31>750</tns:P_31>"), std::string::npos) << d.xml;
    // The country's code comes from the schema's code list by its name.
    EXPECT_NE(d.xml.find("<tns:KodKraju poz=\"P_19A\">PL</tns:KodKraju>"), std::string::npos);
    // A finished generation no longer holds its schema model.
    EXPECT_EQ(d.builder.XSDXML(), nullptr);

    // Signed with authorization data instead: the block goes before the root's end.
    std::string description;
    ASSERT_TRUE(d.builder.GetCzyBezPodpisu(d.form, description, true));
    EXPECT_EQ(description, "Informację można złożyć z danymi autoryzującymi");
    // The document is generated again after the call above, so the block below is put into this
    // second text.
    ASSERT_TRUE(d.Generate());
    TExportValuesRec rec;
    rec.SetPESEL("85041212344");
    rec.SetIMIE("Anna");
    rec.SetNAZWISKO("Łukasiewicz");
    rec.SetDATAUR(platform::EncodeDate(1985, 4, 12));
    rec.SetKwotaPOP(platform::Currency{12345000});
    platform::StringList xml, forUser, block;
    xml.SetText(d.xml);
    d.builder.AppendPodpis(&rec, xml, forUser, block);
    // The first line of the block has to stand directly before the root's closing tag, with no
    // break between them.
    EXPECT_NE(xml.Text().find(block[0] + "</tns:Deklaracja>"), std::string::npos);
}

}  // namespace
}  // namespace qo::formmodel

namespace qo::formmodel {
namespace {

// Two fields are spoiled in different ways: field 3 loses its required value, and field 121 gets 3
// where the schema allows 1 or 2. Both errors are reported in one run, so the generation does not
// stop at the first.
TEST(BuilderDemo, BadDataGivesThePolishErrorLines) {
    QO_REQUIRE_MINISTRY(ministry);
    Demo d(ministry);
    ASSERT_NE(d.form, nullptr);
    d.form->GetField_("3", "").SetAsString("");
    d.form->GetField_("121", "").SetAsString("3");
    std::vector<std::string> xmlErrors;
    d.builder.OnAddXMLError = [&](TDataXSDXML*, const std::string& tx) { xmlErrors.push_back(tx); };
    EXPECT_FALSE(d.Generate());
    ASSERT_EQ(xmlErrors.size(), 2u);
    // Each error takes two lines in the list, a heading and a message. The messages are therefore
    // at 1 and 3, and the callback gets the messages without the headings.
    EXPECT_EQ(xmlErrors[0], d.builder.ListaBledowXML()[1]);
    EXPECT_EQ(xmlErrors[1], d.builder.ListaBledowXML()[3]);
    EXPECT_EQ(
        d.builder.ListaBledowXML().Text(),
        "[Błędy walidacji danych]\r\n"
        "Nazwa: tns:element, Deklaracja.Podmiot2.OsobaFizyczna.tns:PESEL, Opis: "
        "Identyfikator podatkowy numer PESEL, Wartość: , Nr Wywołania: 0 Komunikat: Brak "
        "wartości.\r\n"
        "[Błędy walidacji danych]\r\n"
        "Nazwa: tns:element, Deklaracja.PozycjeSzczegolowe.tns:P_121, Opis: Do niniejszej "
        "informacji dołączono informację PIT-R: 1 - tak, 2 - nie, Wartość: 3, Nr Wywołania: 0 "
        "Komunikat: Element musi przyjąć jedną z wartości: 1, 2.\r\n");
    // The model is let go after a failed generation too.
    EXPECT_EQ(d.builder.XSDXML(), nullptr);
}

}  // namespace
}  // namespace qo::formmodel

namespace qo::formmodel {
namespace {

// The text in field 19 is not in the country list, so the builder has to ask. The answer is
// remembered: the second generation gives the same code without showing the list again.
TEST(BuilderDemo, UnknownCodeListTextIsChosenOnceFromThePickList) {
    QO_REQUIRE_MINISTRY(ministry);
    Demo d(ministry);
    ASSERT_NE(d.form, nullptr);
    d.form->GetField_("19", "").SetAsString("Rzeczpospolita");
    int shown = 0;
    d.builder.OnListboxSelectItem = [&](TDataXSDXML*, const std::string& caption,
                                        const std::string& find, const platform::StringList& lista,
                                        std::uint8_t kind, std::string& selected, int) {
        ++shown;
        EXPECT_EQ(caption, "Wybór kraju zamieszkania");
        // The unknown text is not handed over as the search text, which arrives empty.
        EXPECT_EQ(find, "");
        EXPECT_EQ(kind, 1);
        // A line of the list joins name and code. The handler answers twice, with the line's text
        // in selected and its index as the result; -1 with an empty text would mean no choice.
        const int at = lista.IndexOf("POLSKA - PL");
        EXPECT_GE(at, 0);
        selected = at >= 0 ? lista[at] : "";
        return at;
    };
    for (int run = 0; run < 2; ++run) {
        // Clearing the report before each run makes the count below concern that run alone: one
        // line for the choice in the first, none in the second.
        d.report.clear();
        EXPECT_TRUE(d.Generate()) << d.builder.ListaBledowXML().Text();
        EXPECT_NE(d.xml.find("<tns:KodKraju poz=\"P_19A\">PL</tns:KodKraju>"), std::string::npos);
        EXPECT_EQ(std::count(d.report.begin(), d.report.end(),
                             "Dokonano wyboru \"PL\" dla kraju zamieszkania."),
                  run == 0 ? 1 : 0);
    }
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace qo::formmodel

namespace qo::formmodel {
namespace {

// Markup characters in the data come out escaped once, text typed as a reference included.
TEST(BuilderDemo, EscapedValuesStayWellFormed) {
    QO_REQUIRE_MINISTRY(ministry);
    Demo d(ministry);
    ASSERT_NE(d.form, nullptr);
    d.form->GetField_("2", "").SetValueVisible("Kos & Syn <\"Ala\"> &amp; 'B'");
    // Shown and stored text are set alike, so the expected result does not depend on which of them
    // the definition reads.
    d.form->GetField_("2", "").SetAsString("Kos & Syn <\"Ala\"> &amp; 'B'");
    d.builder.SetMainFormulDataToXML(d.form);
    std::string attachments;
    bool userBreak = false;
    // The second argument is false, unlike in Generate, because the progress line looked for at
    // the end is not reported by a silent generation.
    EXPECT_TRUE(d.builder.GenerateXML(false, false, d.xml, d.forUser, attachments, userBreak))
        << d.builder.ListaBledowXML().Text();
    EXPECT_EQ(d.Lint(d.xml), 0) << d.LintOutput() << "\n" << d.xml;
    const auto at = d.xml.find("<tns:PelnaNazwa>");
    ASSERT_NE(at, std::string::npos) << d.xml;
    // The value is upper-cased before it is escaped: the typed &amp; turns into &AMP;, and then
    // its ampersand alone is escaped, giving &amp;AMP;. Double quotes also stay plain in the text,
    // while apostrophes come out as &apos;.
    EXPECT_EQ(d.xml.substr(at, d.xml.find("</tns:PelnaNazwa>") - at),
              "<tns:PelnaNazwa>KOS &amp; SYN &lt;\"ALA\"&gt; &amp;AMP; &apos;B&apos;")
        << d.xml;
    EXPECT_NE(std::find(d.report.begin(), d.report.end(), "Trwa tworzenie danych XML\"."),
              d.report.end());
}

}  // namespace
}  // namespace qo::formmodel

namespace qo::formmodel {
namespace {

// The unknown country serves only to get a callback called in the middle of a generation. There
// IsCreationXML has to be true, and Terminate has to show up as userBreak, with the flag and the
// model cleared once GenerateXML returns.
TEST(BuilderDemo, TerminateDuringTheGenerationIsAUserBreak) {
    QO_REQUIRE_MINISTRY(ministry);
    Demo d(ministry);
    ASSERT_NE(d.form, nullptr);
    d.form->GetField_("19", "").SetAsString("Rzeczpospolita");
    bool running = false;
    d.builder.OnListboxSelectItem = [&](TDataXSDXML* b, const std::string&, const std::string&,
                                        const platform::StringList&, std::uint8_t, std::string&,
                                        int) {
        running = b->IsCreationXML();
        b->Terminate();
        // No line is chosen, so the generation ends by the break and not by an answer.
        return -1;
    };
    d.builder.SetMainFormulDataToXML(d.form);
    std::string attachments;
    bool userBreak = false;
    d.builder.GenerateXML(false, true, d.xml, d.forUser, attachments, userBreak);
    EXPECT_TRUE(running);
    EXPECT_TRUE(userBreak);
    EXPECT_FALSE(d.builder.IsCreationXML());
    EXPECT_EQ(d.builder.XSDXML(), nullptr);
    d.builder.Terminate();  // nothing under way: no effect
}

}  // namespace
}  // namespace qo::formmodel
