/*
 * Runs TXMLToHTML through transformations that may finish after RunTransform has returned, with
 * stylesheets from local folders or from a loopback HTTPS server. The usual path is to supply a
 * stylesheet, call SetXML, start RunTransform, wait with WaitForEvents and then read the end event
 * from the fixture's vector. The component must stay alive during the wait, because a destroyed
 * one delivers no event. RunTransform takes either an empty string, which leaves the choice of
 * stylesheet to what loading found, or an explicit stylesheet address. PreviewDownloadTest adds
 * the server, its certificate authority and a replaceable connection state.
 */
#include "formmodel/preview/xml_to_html.h"

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>
#include <httplib.h>

#include "lib/str_replace.h"
#include "tests/formmodel/preview/preview_test_support.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_tls.h"

namespace qo::formmodel::test {
namespace {

using PreviewThreadsTest = PreviewTest;

// The real JPK_V7M(1) style sheet, the shared style sheets it imports and the code lists it
// reads, linked into the read-only folder under the names the preview looks for.
void ShipJpkV7M(const fs::path& readOnly, const fs::path& set, bool withSchemas) {
    const fs::path preview = set / "preview";
    const fs::path templates =
        preview / "crd.gov.pl/xml/schematy/dziedzinowe/mf/2020/03/12/eD/DefinicjeSzablony";
    const fs::path types =
        set / "crd.gov.pl/xml/schematy/dziedzinowe/mf/2020/03/11/eD/DefinicjeTypy";
    // The links flatten a deep directory tree: the main stylesheet gets the name derived from the
    // form, and the files it refers to sit beside it under their own names.
    fs::create_symlink(preview / "styl.xsl", readOnly / "JPK_V7M(1)_v1-2E.xsl");
    for (const char* name : {"Posredni_wspolne_v8-0E.xsl", "WspolneSzablonyWizualizacji_v8-0E.xsl"})
        fs::create_symlink(templates / name, readOnly / name);
    for (const char* name : {"KodyUrzedowSkarbowych_v6-0E.xsd", "KodyKrajow_v6-0E.xsd"})
        fs::create_symlink(types / name, readOnly / name);
    // Rendering manages without the main schema. Validation needs it together with the two type
    // files linked below; the code lists above are linked in both modes because the stylesheet
    // reads them too.
    if (!withSchemas) return;
    fs::create_symlink(set / "main.xsd", readOnly / "JPK_V7M(1)_v1-2E.xsd");
    for (const char* name : {"StrukturyDanych_v6-0E.xsd", "ElementarneTypyDanych_v6-0E.xsd"})
        fs::create_symlink(types / name, readOnly / name);
}

TEST_F(PreviewThreadsTest, RealJpkV7MRenderedOnAWorker) {
    QO_REQUIRE_MINISTRY(ministry);
    const fs::path set = ministry / "JPK_V7M_1";
    ShipJpkV7M(ReadOnly(), set, false);
    auto preview = MakePreview();
    preview->MakeJpkUpo = true;
    preview->SetXML(ReadText(set / "sample.xml"));
    ASSERT_TRUE(preview->InDataOk()) << preview->ErrTx();
    EXPECT_EQ(preview->KodUS(), "0202");
    preview->RunTransform("");
    WaitForEvents();
    ASSERT_EQ(events.size(), 1u);
    const TEndEvent& end = events[0];
    // The event has to be delivered on the thread that runs the test, so a handler may touch the
    // events vector without a lock.
    EXPECT_EQ(end.thread, std::this_thread::get_id());
    EXPECT_NE(end.html.find("URZĄD SKARBOWY W BOLESŁAWCU"), std::string::npos) << end.errors;
    EXPECT_NE(end.html.find("JEDNOLITY PLIK KONTROLNY"), std::string::npos);
    EXPECT_NE(end.html.find("Ewidencja"), std::string::npos);
    // The texts checked above could also appear in a page that broke off early; the lower bound of
    // 100000 bytes asks for the long body as well.
    EXPECT_GT(end.html.size(), 100000u);
    EXPECT_EQ(preview->ErrCount(), 0);
    // Nothing of the read-only folder went into the buffer folder.
    EXPECT_TRUE(fs::is_empty(Buffer()));
}

TEST_F(PreviewThreadsTest, ValidationAgainstTheRealSchema) {
    QO_REQUIRE_MINISTRY(ministry);
    const fs::path set = ministry / "JPK_V7M_1";
    ShipJpkV7M(ReadOnly(), set, true);
    const std::string sample = ReadText(set / "sample.xml");
    const std::string broken = lib::ReplaceAll(sample, "<tns:KodUrzedu>0202</tns:KodUrzedu>",
                                               "<tns:KodUrzedu>9999</tns:KodUrzedu>");
    // ReplaceAll gives back the same text when nothing matches. Without this check a sample
    // lacking that exact element would be validated unchanged and the failure below would be
    // misleading.
    ASSERT_NE(broken, sample);

    auto preview = MakePreview();
    preview->MakeJpkUpo = true;
    preview->ValidateInData = true;
    preview->SetXML(sample);
    EXPECT_TRUE(preview->InDataOk()) << preview->ErrTx();
    EXPECT_EQ(preview->XsdFileName(), "JPK_V7M(1)_v1-2E.xsd");
    // With ValidateInData the schema is placed in the buffer folder, unlike the plain rendering
    // run, which leaves that folder empty.
    EXPECT_TRUE(fs::exists(Buffer() / "JPK_V7M(1)_v1-2E.xsd"));

    preview->SetXML(broken);
    EXPECT_FALSE(preview->InDataOk());
    const std::string errors = preview->ErrTx();
    // Searching backwards from position 0 can match only at the very start, so the result is 0 for
    // the expected prefix and npos otherwise.
    EXPECT_EQ(errors.rfind("<p>\r\n<strong><font color=\"red\">Walidacja wykazała błędy.</font><br>"
                           "</strong>\r\n<font color=\"red\">linia: 9   kolumna: 0</font> ",
                           0),
              0u)
        << errors;
    EXPECT_NE(errors.find("9999"), std::string::npos);
    // The closing tag has four bytes and the line end two, which makes the six bytes compared
    // here.
    EXPECT_EQ(errors.substr(errors.size() - 6), "</p>\r\n");
    // Failed validation is final for this XML: RunTransform answers at once with the text already
    // held in ErrTx and adds nothing to it.
    preview->RunTransform("");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].errors, errors);
}

TEST_F(PreviewThreadsTest, BadStylesheetsEndWithTheirLinesAndOneEvent) {
    struct Case {
        const char* name;
        std::string stylesheet;
        const char* line;
        bool kept;  // the stylesheet is still in the buffer afterwards
    };
    // This stylesheet would print ZEWN for any document. It lies in a sibling of the buffer
    // folder, so the word in a result would mean that the import had been followed.
    const fs::path outside =
        dir.Write("poza/zewn.xsl", Stylesheet("<xsl:template match=\"/\">ZEWN</xsl:template>"));
    // Three of these have a proper stylesheet root and fail while being compiled or run; they stay
    // in the buffer. The page with an html root fails the format check instead, and that one is
    // deleted, so that the next run does not find it again.
    const Case cases[] = {
        {"does not compile", Stylesheet("<xsl:template match=\"/\"><xsl:nieznany/></xsl:template>"),
         "Błąd transformacji XSLT pliku", true},
        {"endless recursion",
         Stylesheet("<xsl:template match=\"/\"><xsl:call-template name=\"r\"/></xsl:template>"
                    "<xsl:template name=\"r\"><xsl:call-template name=\"r\"/></xsl:template>"),
         "Błąd transformacji XSLT pliku", true},
        {"not a stylesheet", "<html>nie ten plik</html>", "Nieprawidłowy format arkusza xsl.<br>",
         false},
        {"imports a file outside the preview's folders",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xsl:stylesheet version=\"1.0\" "
         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:import href=\"" +
             outside.string() + "\"/></xsl:stylesheet>",
         "Błąd transformacji XSLT pliku", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written anew in each pass, because the format check may have removed the
        // previous one and the old content must not reach the next case.
        const fs::path file = dir.Write("bufor/" + std::string(kTestStylesheetName), c.stylesheet);
        events.clear();
        auto preview = MakePreview();
        preview->SetXML(TestDeclaration());
        // Loading asks only for the presence of a stylesheet, not for its content. Even the html
        // page passes here, and its error appears first in RunTransform.
        ASSERT_TRUE(preview->InDataOk());
        preview->RunTransform("");
        WaitForEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0].html.find(c.line), std::string::npos) << events[0].html;
        EXPECT_EQ(events[0].html, events[0].errors);
        EXPECT_EQ(events[0].html.find("ZEWN"), std::string::npos);
        EXPECT_EQ(fs::exists(file), c.kept);
    }
}

TEST_F(PreviewThreadsTest, HugeDeclarationEndsWithOneEvent) {
    dir.Write("bufor/" + std::string(kTestStylesheetName), kPoleStylesheet);
    std::string rows;
    // Each row adds 32 bytes of tags plus the digits of its number, so the 200000 rows come to
    // about 7.5 million bytes and 400000 elements.
    for (int i = 0; i < 200000; ++i)
        rows += "<t:Wiersz><t:K>" + std::to_string(i) + "</t:K></t:Wiersz>";
    auto preview = MakePreview();
    preview->SetXML(lib::ReplaceAll(TestDeclaration(), "<t:Puste/>", rows));
    ASSERT_TRUE(preview->InDataOk());
    preview->RunTransform("");
    WaitForEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].html.find("Pole: Zażółć"), std::string::npos);
}

TEST_F(PreviewThreadsTest, ShippedStylesheetFailingTheCheckStaysInTheReadOnlyFolder) {
    const fs::path file =
        dir.Write("tylko-do-odczytu/" + std::string(kTestStylesheetName), "<html/>");
    auto preview = MakePreview();
    // With MakeJpkUpo the stylesheet is taken straight from the read-only folder. The deletion
    // that follows a failed format check in the buffer folder must not happen there, since the
    // shipped file could not be fetched again from the buffer.
    preview->MakeJpkUpo = true;
    preview->SetXML(TestDeclaration());
    ASSERT_TRUE(preview->InDataOk());
    preview->RunTransform("");
    WaitForEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].errors, "Nieprawidłowy format arkusza xsl.<br>\r\n");
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(PreviewThreadsTest, StylesheetCannotWriteFilesOrReadOutsideThePreviewFolders) {
    const fs::path secret = dir.Write("poza/tajne.txt", "TAJNE");
    const fs::path written = dir.Path() / "poza" / "zapisane.html";
    const fs::path inside = dir.Write("tylko-do-odczytu/wolno.xml", "<w>WOLNO</w>");
    // The stylesheet attempts one write through exsl:document and reads the same outside file in
    // three ways: by absolute path, as a file URL and relative to the buffer folder, from which
    // ../poza leads to the sibling folder. A further read names a file within the read-only
    // folder.
    dir.Write(
        "bufor/" + std::string(kTestStylesheetName),
        Stylesheet("<xsl:template match=\"/\"><out>"
                   "<exsl:document href=\"" +
                       written.string() +
                       "\">x</exsl:document>"
                       "<a><xsl:value-of select=\"document('" +
                       secret.string() +
                       "')\"/></a>"
                       "<b><xsl:value-of select=\"document('file://" +
                       secret.string() +
                       "')\"/></b>"
                       "<c><xsl:value-of select=\"document('../poza/tajne.txt')\"/></c>"
                       "<d><xsl:value-of select=\"document('" +
                       inside.string() +
                       "')\"/></d>"
                       "</out></xsl:template>",
                   "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\""));
    // The owner can still read the file, so its text missing from the page cannot be explained by
    // file permissions.
    fs::permissions(secret, fs::perms::owner_read);
    auto preview = MakePreview();
    preview->SetXML(TestDeclaration());
    preview->RunTransform("");
    WaitForEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].html.find("TAJNE"), std::string::npos) << events[0].html;
    EXPECT_FALSE(fs::exists(written));
    // The refusal has to show up in the event's error text; a page that merely lacks the content
    // would not be enough.
    EXPECT_NE(events[0].errors.find("denied"), std::string::npos) << events[0].errors;
}

TEST_F(PreviewThreadsTest, DeclarationIncludingALocalFileGetsNothing) {
    const fs::path secret = dir.Write("poza/tajne.txt", "TAJNE");
    dir.Write("bufor/" + std::string(kTestStylesheetName), kPoleStylesheet);
    std::string xml = TestDeclaration();
    // An XInclude processor would replace this element with the file's text, and the stylesheet
    // would then print it as the value of Pole. The checks ask for one event without that text,
    // whatever loading makes of the element itself.
    xml =
        lib::ReplaceAll(xml, "<t:Pole>Zażółć</t:Pole>",
                        "<t:Pole><xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"" +
                            secret.string() + "\" parse=\"text\"/></t:Pole>");
    auto preview = MakePreview();
    preview->SetXML(xml);
    preview->RunTransform("");
    WaitForEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].html.find("TAJNE"), std::string::npos) << events[0].html;
}

TEST_F(PreviewThreadsTest, SecondQuickTransformDeliversTheOnlyEvent) {
    dir.Write("bufor/" + std::string(kTestStylesheetName), kPoleStylesheet);
    auto preview = MakePreview();
    preview->SetXML(TestDeclaration());
    int first = 0;
    // The handler is exchanged between the two calls to tell the runs apart: an event of the first
    // run would raise the counter, one of the second goes into the vector.
    preview->OnEndTransform = [&](void*, const std::string&, const std::string&, int) { ++first; };
    preview->RunTransform("");
    preview->OnEndTransform = [&](void*, const std::string& html, const std::string& errors,
                                  int count) {
        events.push_back({html, errors, count, std::this_thread::get_id()});
    };
    preview->RunTransform("");
    WaitForEvents();
    // The condition never becomes true, so the whole timeout is spent here. That gives a late
    // event of the first run time to arrive before the counter is checked.
    platform::ui::App().Dispatch().WaitUntil([] { return false; }, 300);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].html.find("Pole: Zażółć"), std::string::npos);
}

TEST_F(PreviewThreadsTest, ManyComponentsAtOnce) {
    dir.Write("bufor/" + std::string(kTestStylesheetName), kPoleStylesheet);
    std::vector<std::unique_ptr<TXMLToHTML>> previews;
    for (int i = 0; i < 8; ++i) {
        previews.push_back(MakePreview());
        previews.back()->SetXML(TestDeclaration());
        // Every component is started before the first wait, so the eight runs can overlap while
        // they read the same stylesheet from one buffer folder.
        previews.back()->RunTransform("");
    }
    // The components are kept until eight events are in; clearing the vector sooner would lose the
    // events still outstanding.
    WaitForEvents(previews.size());
    EXPECT_EQ(events.size(), previews.size());
    for (const TEndEvent& end : events) EXPECT_NE(end.html.find("Pole: Zażółć"), std::string::npos);
    previews.clear();
}

// A test CA in the Root folder, a loopback HTTPS server and a network connection.
class PreviewDownloadTest : public PreviewTest {
protected:
    // The server's certificate is issued by the test CA, and the CA's own certificate goes into
    // the Root folder before any request, so that the component can verify the connection.
    PreviewDownloadTest() : server(ca.Issue({})) {
        folders.Add("Root", "ca.pem", ca.Root().CertPem());
        platform::SetInternetStateSource([] { return true; });
        auto& s = server.Server();
        s.Get("/wzor/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html>\n<a href=\"./schemat.xsd\">schemat</a>\n"
                "<a href=\"./styl.xsl\">styl</a>\n</html>\n",
                "text/html");
        });
        s.Get("/wzor/styl.xsl", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kPoleStylesheet, "text/xml");
        });
        // The body is a good stylesheet, so a rejection can come from the status 202 alone.
        s.Get("/accepted.xsl", [](const httplib::Request&, httplib::Response& res) {
            res.status = 202;
            res.set_content(kPoleStylesheet, "text/xml");
        });
        s.Get("/text.xsl", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("to nie jest XML", "text/plain");
        });
        s.Get(R"(/(a|b)/kody\.xml)", [this](const httplib::Request& req, httplib::Response& res) {
            ++codeListRequests;
            res.set_content("<k>" + req.matches[1].str() + "-lista</k>", "text/xml");
        });
        s.Get("/slow.xsl", [this](const httplib::Request&, httplib::Response& res) {
            ++slowRequests;
            // Nine bytes are sent every 50 milliseconds and the provider never signals the end.
            // The download therefore lasts until the client closes the connection and the write
            // fails.
            res.set_chunked_content_provider("text/xml", [](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return sink.write("<!-- -->\n", 9);
            });
        });
        server.Start();
    }

    // The folder page's address as a declaration names it.
    std::string Folder() const {
        // Host and port stay those of the HTTPS server and just the scheme changes. A fetch from
        // this address succeeds only if the component switches to HTTPS by itself.
        return lib::ReplaceAll(server.Url("/wzor/"), "https://", "http://");
    }

    // Members are initialized in the order of declaration, and the server's initializer calls
    // ca.Issue, so the CA has to stay ahead of the server.
    qo::test::TestCA ca;
    qo::test::TempCertFolders folders;
    qo::test::LoopbackHTTPSServer server;
    // The counters are raised on the server's threads and read on the test's thread, hence the
    // atomic type.
    std::atomic<int> slowRequests{0};
    std::atomic<int> codeListRequests{0};
};

TEST_F(PreviewDownloadTest, FolderPageLeadsToTheStylesheet) {
    auto preview = MakePreview();
    preview->SetXML(TestDeclaration(Folder()));
    ASSERT_TRUE(preview->InDataOk()) << preview->ErrTx();
    EXPECT_TRUE(preview->IsConnected());
    // SetXML has already fetched the folder page, so both addresses are known before any
    // transformation. They keep the http scheme of the declaration.
    EXPECT_EQ(preview->XslURL(), Folder() + "styl.xsl");
    EXPECT_EQ(preview->XsdURL(), Folder() + "schemat.xsd");
    preview->RunTransform("");
    WaitForEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].html.find("Pole: Zażółć"), std::string::npos) << events[0].errors;
    EXPECT_TRUE(fs::exists(Buffer() / kTestStylesheetName));
}

TEST_F(PreviewDownloadTest, DownloadAnswers) {
    struct Case {
        const char* name;
        std::string path;
        std::string line;  // expected in the event's text
    };
    // The message for 202 names the address that was requested, while the one for 404 names the
    // folder address from the declaration.
    const Case cases[] = {
        {"200", "/wzor/styl.xsl", "Pole: Zażółć"},
        {"202", "/accepted.xsl", "Błąd pobierania pliku: " + server.Url("/accepted.xsl") + "<br>"},
        {"404", "/missing.xsl", "Błąd połączenia z adresem: " + Folder() + "<br>"},
        {"not XML", "/text.xsl", "Nieprawidłowy format arkusza xsl.<br>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "200" case leaves its download in the buffer. If it stayed, the later cases would
        // fail the check that a rejected answer stores no file.
        fs::remove(Buffer() / kTestStylesheetName);
        events.clear();
        auto preview = MakePreview();
        preview->SetXML(TestDeclaration(Folder()));
        preview->RunTransform(server.Url(c.path));
        WaitForEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0].html.find(c.line), std::string::npos) << events[0].html;
        EXPECT_EQ(fs::exists(Buffer() / kTestStylesheetName), c.path == "/wzor/styl.xsl");
    }
}

TEST_F(PreviewDownloadTest, DocumentsOfThePublicationSiteComeOverHttpsAndStayApart) {
    httplib::Server plain;
    std::atomic<int> plainRequests{0};
    plain.Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
        ++plainRequests;
        res.set_content("<k>jawny</k>", "text/xml");
    });
    // Binding before the thread starts yields the port number that the stylesheet below has to
    // contain.
    const int plainPort = plain.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { plain.listen_after_bind(); });
    const std::string site = lib::ReplaceAll(server.Url(""), "https://", "http://");
    dir.Write("bufor/" + std::string(kTestStylesheetName),
              Stylesheet("<xsl:template match=\"/\"><p>"
                         "<xsl:value-of select=\"document('" +
                         site +
                         "/a/kody.xml')\"/>|"
                         "<xsl:value-of select=\"document('" +
                         site +
                         "/b/kody.xml')\"/>|"
                         "<xsl:value-of select=\"document('http://127.0.0.1:" +
                         std::to_string(plainPort) + "/kody.xml')\"/></p></xsl:template>"));
    // The first run fetches both lists and the second uses the stored copies, so the counter
    // stands at 2 after either run. The third value is empty both times because the plain HTTP
    // address is not requested.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        events.clear();
        auto preview = MakePreview();
        preview->SetXML(TestDeclaration());
        preview->RunTransform("");
        WaitForEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0].html.find("<p>a-lista|b-lista|</p>"), std::string::npos)
            << events[0].html << events[0].errors;
        EXPECT_EQ(codeListRequests, 2);  // the second run reads the buffer folder
    }
    EXPECT_EQ(plainRequests, 0);
    // The serving thread returns from listen_after_bind once the server is stopped; joining first
    // would wait forever.
    plain.stop();
    serving.join();
}

TEST_F(PreviewDownloadTest, OfflinePreviewStillEnds) {
    platform::SetInternetStateSource([] { return false; });
    dir.Write("bufor/" + std::string(kTestStylesheetName), kPoleStylesheet);
    auto preview = MakePreview();
    preview->SetXML(TestDeclaration(Folder()));
    // The stylesheet is present during SetXML so that loading succeeds, then removed so that
    // RunTransform needs a download, which the missing connection rules out.
    fs::remove(Buffer() / kTestStylesheetName);
    preview->RunTransform("");
    WaitForEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].errors, "Brak aktywanego połączenia z internetem.<br>\r\n");
}

TEST_F(PreviewDownloadTest, CancelDuringADownloadLeavesOneLine) {
    // The cancelled component is gone by the time the line is checked. A second component can
    // still read it, because the error text is shared between components.
    auto observer = MakePreview();
    auto preview = MakePreview();
    preview->SetXML(TestDeclaration(Folder()));
    preview->RunTransform(server.Url("/slow.xsl"));
    // Waiting for the request to reach the server makes sure that Cancel interrupts a running
    // download and not one that has yet to start.
    platform::ui::App().Dispatch().WaitUntil([&] { return slowRequests > 0; }, 10000);
    preview->Cancel();
    preview.reset();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(observer->ErrTx(), "Anulowano generowanie podglądu dokumentu.<br>\r\n");
    EXPECT_FALSE(fs::exists(Buffer() / kTestStylesheetName));
}

TEST_F(PreviewDownloadTest, DestroyingDuringADownloadReturns) {
    auto preview = MakePreview();
    preview->SetXML(TestDeclaration(Folder()));
    preview->RunTransform(server.Url("/slow.xsl"));
    platform::ui::App().Dispatch().WaitUntil([&] { return slowRequests > 0; }, 10000);
    const auto start = std::chrono::steady_clock::now();
    preview.reset();
    // The server would go on sending without end, so the destructor can return within five seconds
    // only by breaking off the download.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace qo::formmodel::test
