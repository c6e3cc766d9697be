/*
 * Checks how the authorization block is built from a filled record, placed in the declaration XML
 * and switched on by a start script. The first two tests call the free functions directly: one
 * turns a record into the exact element string, the other inserts a ready block before the closing
 * tag of the root. The third runs both steps through AppendPodpis on a prepared builder. The last
 * asks the builder whether a form may go out unsigned and then generates XML with the same
 * builder, so state left over from the question would show.
 */
#include "formmodel/builder/export_values.h"

#include <gtest/gtest.h>

#include "tests/formmodel/builder_test_support.h"

namespace qo::formmodel {
namespace {

const std::string kOpen =
    "<podp:DaneAutoryzujace "
    "xmlns:podp=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/\">";

// The expected bytes fix element order, trimming, escaping and number format. A NIP that is not
// blank wins, so the first case has no PESEL element although both are set; with a blank NIP the
// PESEL is written, and with both empty neither element appears.
TEST(AuthorizationBlock, GoldenBytes) {
    struct Case {
        const char* name;
        const char* nip;
        const char* pesel;
        const char* surname;
        // Units of 1/10000, so 12345000 is written as 1234.50. 1234567895 stands for 123456.7895
        // and is rounded to 123456.79.
        std::int64_t amountScaled;
        const char* expected;
    } cases[] = {
        {"NIP only", " 1234563218 ", "80010111110", "Łukasiewicz", 12345000,
         "<podp:NIP>1234563218</podp:NIP><podp:ImiePierwsze>Jan</podp:ImiePierwsze>"
         "<podp:Nazwisko>Łukasiewicz</podp:Nazwisko><podp:DataUrodzenia>1980-01-01"
         "</podp:DataUrodzenia><podp:Kwota>1234.50</podp:Kwota>"},
        {"PESEL only", "  ", "80010111110", "Nowak  -  Kowalska", 0,
         "<podp:PESEL>80010111110</podp:PESEL><podp:ImiePierwsze>Jan</podp:ImiePierwsze>"
         "<podp:Nazwisko>Nowak-Kowalska</podp:Nazwisko><podp:DataUrodzenia>1980-01-01"
         "</podp:DataUrodzenia><podp:Kwota>0.00</podp:Kwota>"},
        {"neither", "", "", "Kos & Syn <\"x\">", 1234567895,
         "<podp:ImiePierwsze>Jan</podp:ImiePierwsze>"
         "<podp:Nazwisko>Kos &amp; Syn &lt;&quot;x&quot;&gt;</podp:Nazwisko>"
         "<podp:DataUrodzenia>1980-01-01</podp:DataUrodzenia><podp:Kwota>123456.79</podp:Kwota>"},
    };
    for (const auto& c : cases) {
        TExportValuesRec rec;
        rec.SetNIP(c.nip);
        rec.SetPESEL(c.pesel);
        // The blank and the tab must both be trimmed, since each case expects plain Jan.
        rec.SetIMIE(" Jan\t");
        rec.SetNAZWISKO(c.surname);
        rec.SetDATAUR(platform::EncodeDate(1980, 1, 1));
        rec.SetKwotaPOP(platform::Currency{c.amountScaled});
        EXPECT_EQ(AuthorizationBlock(rec), kOpen + c.expected + "</podp:DaneAutoryzujace>")
            << c.name;
    }
}

// The root has to be Deklaracja, with or without a prefix. Inner elements of the same name must
// not attract the block, and under another root such as JPK the text comes back unchanged.
TEST(AuthorizationBlock, GoesBeforeTheRootClosingTagOnly) {
    const std::string block = "<B/>";
    struct Case {
        const char* name;
        const char* xml;
        const char* expected;
    } cases[] = {
        {"prefixed root", "<tns:Deklaracja><a>x</a></tns:Deklaracja>\r\n",
         "<tns:Deklaracja><a>x</a><B/></tns:Deklaracja>\r\n"},
        {"plain root", "<Deklaracja><z:Deklaracja/></Deklaracja>",
         "<Deklaracja><z:Deklaracja/><B/></Deklaracja>"},
        {"nested declaration", "<Deklaracja><Zal><Deklaracja>1</Deklaracja></Zal></Deklaracja>",
         "<Deklaracja><Zal><Deklaracja>1</Deklaracja></Zal><B/></Deklaracja>"},
        {"other root", "<JPK><Deklaracja>1</Deklaracja></JPK>",
         "<JPK><Deklaracja>1</Deklaracja></JPK>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InsertBeforeRootClose(c.xml, block), c.expected) << c.name;
}

TEST(AuthorizationBlock, AppendPodpisFillsBothTexts) {
    test::PreparedBuilder b;
    TExportValuesRec& rec = b.builder.EsportValuesRec();
    rec.SetPESEL("80010111110");
    rec.SetIMIE("Anna");
    rec.SetNAZWISKO("Łukasiewicz");
    rec.SetDATAUR(platform::EncodeDate(1990, 12, 31));
    rec.SetKwotaPOP(platform::Currency{10000});
    platform::Variant exported;
    // The record returned by EsportValuesRec and the named export values are two views of the same
    // data: what the setter stored is read back here by a lower-case name.
    b.builder.ExportValues().GetVariantByName("nazwisko", exported);
    EXPECT_EQ(platform::VarToStr(exported), "Łukasiewicz");

    platform::StringList xml, forUser, block;
    // The input has bare line feeds and no final line end. The list splits it into lines and
    // Text() joins them with CRLF after each, which is why the expectation below differs from this
    // literal.
    xml.SetText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tns:Deklaracja>\n</tns:Deklaracja>");
    b.builder.AppendPodpis(&rec, xml, forUser, block);
    const std::string expected =
        kOpen +
        "<podp:PESEL>80010111110</podp:PESEL><podp:ImiePierwsze>Anna</podp:ImiePierwsze>"
        "<podp:Nazwisko>Łukasiewicz</podp:Nazwisko><podp:DataUrodzenia>1990-12-31"
        "</podp:DataUrodzenia><podp:Kwota>1.00</podp:Kwota></podp:DaneAutoryzujace>";
    EXPECT_EQ(block.Text(), expected + "\r\n");
    // The block lands directly before the closing tag on the same line, with no line break of its
    // own.
    EXPECT_EQ(xml.Text(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tns:Deklaracja>\r\n" +
                              expected + "</tns:Deklaracja>\r\n");
    EXPECT_TRUE(forUser.Empty());
    // A null record is a caller error and raises logic_error.
    EXPECT_THROW(b.builder.AppendPodpis(nullptr, xml, forUser, block), std::logic_error);
}

TEST(AuthorizationBlock, WithoutQualifiedSignature) {
    struct Case {
        const char* script;
        bool allowed;
        const char* description;
    } cases[] = {
        {"procedure Start; begin Eksport('JESTBEZPODPISU') := 1; "
         "Eksport('OPISBEZPODPISU') := 'Dane autoryzujące' end;",
         true, "Dane autoryzujące"},
        {"procedure Start; begin Eksport('START') := 'x' end;", true, ""},
        {"procedure Start; begin Eksport('JESTBEZPODPISU') := '' end;", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        test::PreparedBuilder b(c.script, false);
        // Starts as a marker, so the cases that expect an empty description also prove that the
        // call overwrites the argument.
        std::string description = "?";
        // The second script never sets JESTBEZPODPISU and is still allowed, because it exports a
        // value that is not empty. Assigning an empty string to JESTBEZPODPISU gives the same
        // answer as no script at all.
        EXPECT_EQ(b.builder.GetCzyBezPodpisu(&b.form, description, true), c.allowed) << c.script;
        EXPECT_EQ(description, c.description) << c.script;
        EXPECT_EQ(b.builder.XSDXML(), nullptr);
        // The next generation prepares afresh and runs the start script again.
        std::string xml, forUser, attachments;
        bool userBreak = false;
        EXPECT_TRUE(b.builder.GenerateXML(false, true, xml, forUser, attachments, userBreak));
        // Two values when the script also gives a description, one when it exports only START, and
        // none for the empty assignment. Values kept from the earlier call must not add to the
        // count.
        EXPECT_EQ(b.builder.ExportValues().Count(), c.allowed ? (c.description[0] ? 2 : 1) : 0)
            << c.script;
    }
}

}  // namespace
}  // namespace qo::formmodel
