/*
 * Checks how TXMLToHTML loads a declaration, using stylesheets from local folders and no download.
 * A test puts a stylesheet into the buffer or read-only folder, makes a component with MakePreview
 * and passes XML to SetXML. Loading happens inside that call, so InDataOk, the name accessors and
 * the folders can be checked right after it. Results come either as end events collected in the
 * fixture's events vector or as the return value of HTML. MakeJpkUpo, RemoveBlancNode and
 * IgnoreParseErrors have to be set before SetXML, because loading acts on them.
 */
#include "formmodel/preview/xml_to_html.h"

#include <gtest/gtest.h>

#include "tests/formmodel/preview/preview_test_support.h"

namespace qo::formmodel::test {
namespace {

using XmlToHtmlTest = PreviewTest;

TEST_F(XmlToHtmlTest, LoadingDecidesWhetherATransformationMayStart) {
    struct Case {
        const char* name;
        std::string xml;
        bool buffered;  // the stylesheet waits in the buffer folder
        bool makeJpkUpo;
        bool ready;
        std::string answer;  // the end event RunTransform gives at once when not ready
    };
    const std::string failed =
        "<font color=\"red\">Błąd przetwarzania danych wejściowych!</font><br>\r\n";
    const Case cases[] = {
        {"stylesheet in the buffer", TestDeclaration(), true, false, true, ""},
        {"nothing given", "", false, false, false,
         failed + "Nieprawidłowa struktura pliku xml, niednaleziono głównego elementu.<br>\r\n"},
        {"not well-formed", "<t:D xmlns:t=\"urn:test\"><t:KodFormularza>", false, false, false,
         failed + "Nieprawidłowa struktura pliku xml, niednaleziono głównego elementu.<br>\r\n"},
        {"no namespace", "<D><KodFormularza>T</KodFormularza></D>", true, false, false,
         failed + "W pliku xml nie odnaleziono lokalizacji URL schematów xls, xsd.<br>\r\n"},
        {"offline and no stylesheet", TestDeclaration(), false, false, false,
         "Nieprawidłowe dane xml do wykonania transformacji xslt.<br>\r\n"},
        {"shipped stylesheet missing", TestDeclaration(), false, true, false,
         "<strong>Brak wymaganego schematu xsl: T(1)_v1.xsl.<br></strong>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder outlives one pass of the loop. Without this removal the stylesheet written
        // for "no namespace" would still be there for "offline and no stylesheet" and make that
        // case ready.
        fs::remove(Buffer() / kTestStylesheetName);
        if (c.buffered) dir.Write("bufor/" + std::string(kTestStylesheetName), kPoleStylesheet);
        events.clear();
        auto preview = MakePreview();
        preview->MakeJpkUpo = c.makeJpkUpo;
        preview->SetXML(c.xml);
        EXPECT_EQ(preview->InDataOk(), c.ready);
        if (c.ready) continue;
        // Loading has already failed, so the event arrives before RunTransform returns and no wait
        // is needed. The same text goes to html and errors while the error count stays 0.
        preview->RunTransform("");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].html, c.answer);
        EXPECT_EQ(events[0].errors, c.answer);
        EXPECT_EQ(preview->ErrCount(), 0);
    }
    events.clear();
    auto unused = MakePreview();
    // A component that never got SetXML answers differently from one given an empty string, which
    // counts as a file without a main element.
    unused->RunTransform("");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].html, "Brak danych xml do wykonania transformacji xslt.<br>\r\n");
}

TEST_F(XmlToHtmlTest, LoadingReadsTheFormAndNormalizesTheXml) {
    dir.Write("bufor/" + std::string(kTestStylesheetName), kPoleStylesheet);
    auto preview = MakePreview();
    preview->SetXML(TestDeclaration());
    EXPECT_EQ(preview->KodSystemowy(), "T (1)");
    EXPECT_EQ(preview->XslFileName(), kTestStylesheetName);
    EXPECT_EQ(preview->XsdFileName1(), "T_v1.xsd");
    EXPECT_EQ(preview->KodUS(), "1471");
    EXPECT_EQ(preview->URLPath(), "urn:test");
    // The stored XML is indented anew, two spaces per level, and the empty element survives as
    // long as RemoveBlancNode is off.
    EXPECT_NE(preview->XML().find("\n  <t:Naglowek>"), std::string::npos) << preview->XML();
    EXPECT_NE(preview->XML().find("<t:Puste/>"), std::string::npos);

    preview->RemoveBlancNode = true;
    preview->SetXML(TestDeclaration());
    EXPECT_EQ(preview->XML().find("Puste"), std::string::npos) << preview->XML();
    EXPECT_NE(preview->XML().find("<t:Pole>Zażółć</t:Pole>"), std::string::npos);
    EXPECT_TRUE(preview->InDataOk());
}

TEST_F(XmlToHtmlTest, IgnoringParseErrorsReadsADamagedDeclaration) {
    dir.Write("bufor/" + std::string(kTestStylesheetName), kPoleStylesheet);
    // The cut falls just before the empty element, so the elements open at that point are never
    // closed. The field ahead of the cut is still complete and can be rendered.
    const std::string damaged = TestDeclaration().substr(0, TestDeclaration().find("<t:Puste/>"));
    auto preview = MakePreview();
    preview->SetXML(damaged);
    EXPECT_FALSE(preview->InDataOk());
    preview->IgnoreParseErrors = true;
    preview->SetXML(damaged);
    EXPECT_TRUE(preview->InDataOk()) << preview->ErrTx();
    EXPECT_NE(preview->HTML("").find("Pole: Zażółć"), std::string::npos);
}

TEST_F(XmlToHtmlTest, ReadOnlyCopyReplacesAnOlderBufferCopy) {
    const fs::path shipped = dir.Write("tylko-do-odczytu/" + std::string(kTestStylesheetName),
                                       Stylesheet("<!-- shipped -->"));
    const fs::path buffered =
        dir.Write("bufor/" + std::string(kTestStylesheetName), Stylesheet("<!-- old -->"));
    // The buffer copy is made one hour older than the shipped one, which is what triggers the
    // replacement in SetXML. The file time is carried over along with the content.
    fs::last_write_time(buffered, fs::last_write_time(shipped) - std::chrono::hours(1));
    auto preview = MakePreview();
    preview->SetXML(TestDeclaration());
    EXPECT_NE(ReadText(buffered).find("shipped"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(buffered), fs::last_write_time(shipped));
}

TEST_F(XmlToHtmlTest, FoldersAreTakenOnlyWhenTheyCanBe) {
    auto preview = MakePreview();
    EXPECT_EQ(preview->BufferDir(), Buffer().string() + "/");
    EXPECT_EQ(preview->ReadOnlyDir(), ReadOnly().string() + "/");
    // A read-only folder that does not exist is refused and leaves the path empty, whereas a
    // missing buffer folder is created together with its parent.
    preview->SetReadOnlyDir((dir.Path() / "brak").string());
    EXPECT_EQ(preview->ReadOnlyDir(), "");
    const fs::path created = dir.Path() / "nowy" / "bufor";
    preview->SetBufferDir(created.string());
    EXPECT_EQ(preview->BufferDir(), created.string() + "/");
    EXPECT_EQ(fs::status(created).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(XmlToHtmlTest, SynchronousTransformationWritesTheResultFileOnRequest) {
    dir.Write("bufor/" + std::string(kTestStylesheetName), kPoleStylesheet);
    auto preview = MakePreview();
    preview->SaveResToFile = true;
    preview->SetXML(TestDeclaration());
    // HTML returns the finished page itself, so no event is awaited. The saved file takes the
    // stylesheet's base name with the extension htm.
    const std::string html = preview->HTML("");
    EXPECT_NE(html.find("<p>Pole: Zażółć</p>"), std::string::npos) << html;
    EXPECT_NE(ReadText(Buffer() / "T(1)_v1.htm").find("Pole: Zażółć"), std::string::npos);
}

}  // namespace
}  // namespace qo::formmodel::test
