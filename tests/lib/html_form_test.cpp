/*
 * Exercises the HTML window, its frame and the viewer inside it against a headless backend: where
 * a page's text comes from, where a clicked link goes, and what the switches turn off. Pages are
 * placed in a temporary folder, in the memory store or in an archive built by MakeArchive, then
 * requested through the frame or reached by ClickLink. Tests that put files into the memory store
 * delete them again by name. Where a form is used, the backend is created first, so the form is
 * destroyed before it.
 */
#include "lib/html_form.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "lib/mem_file_buffer.h"
#include "platform/ui/app.h"
#include "platform/ui/headless.h"

namespace qo::lib {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

// An archive's bytes: "HTA01", the entries, the directory and its length in six digits.
std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string bytes = "HTA01";
    std::string directory;
    for (const auto& [name, data] : entries) {
        // The offset is the archive's size before the data is appended, so it counts the five
        // header bytes. For a single entry a.htm with 17 bytes of data the directory line is
        // a.htm=5,17 plus CR LF, which is 12 bytes, and the archive ends in 000012.
        directory +=
            name + "=" + std::to_string(bytes.size()) + "," + std::to_string(data.size()) + "\r\n";
        bytes += data;
    }
    char length[8];
    // %06zu pads to six digits but doesn't cut, so the fixed width holds for directories under
    // 1,000,000 bytes.
    std::snprintf(length, sizeof length, "%06zu", directory.size());
    return bytes + directory + length;
}

// A temporary folder of a test's own.
struct Folder {
    // The process id keeps test programs running at the same time apart. Two Folder objects alive
    // in one process would share the path, and the first to go would delete it for both.
    Folder() : path(fs::temp_directory_path() / ("qo-html-" + std::to_string(::getpid()))) {
        fs::create_directories(path / "strony");
    }
    ~Folder() { fs::remove_all(path); }
    fs::path Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, closed at the end of the statement, so the file is written
        // out before its path is returned. A subfolder in name must exist already.
        std::ofstream(path / name, std::ios::binary) << text;
        return path / name;
    }
    fs::path path;
};

TEST(ConvertGUIDTest, RewritesTheTagsUpToTheFirstZeroByte) {
    struct Case {
        const char* name;
        // std::string rather than const char*, because one case carries a zero byte. Its literals
        // need explicit lengths: 13+1+14+1+13 = 42 going in and 8+1+13 = 22 coming out.
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"no tag", "<p>zwykły</p>", "<p>zwykły</p>"},
        {"pair with attributes", "x<ConvertGUID href=\"a.htm\">A</ConvertGUID>y",
         "x<a href=\"a.htm\">A</a>y"},
        {"two pairs", "<ConvertGUID>1</ConvertGUID>-<ConvertGUID>2</ConvertGUID>",
         "<a>1</a>-<a>2</a>"},
        {"opening tag without a closing one", "<ConvertGUID href=x>reszta", "<a href=x>reszta"},
        {"other case is not a tag", "<convertguid>a</convertguid>", "<convertguid>a</convertguid>"},
        {"zero byte ends the search",
         std::string("<ConvertGUID>a</ConvertGUID>\0<ConvertGUID>", 42),
         std::string("<a>a</a>\0<ConvertGUID>", 22)},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertGUID(c.in), c.out) << c.name;
}

TEST(HtmlFrameTest, PagesComeFromTheFirstSourceThatHasThem) {
    ui::HeadlessBackend backend;
    Folder dir;
    dir.Write("strony/plik.htm", "<p>z pliku</p>");
    // Lies one level above the folder the frame is given, so the later refusals concern a file
    // that does exist.
    dir.Write("tajne.htm", "<p>tajne</p>");
    StoreMemFile("pamiec.htm", std::string_view("<p>z pamięci</p>"));
    TForm_HTML form;
    TFrame_HTML& frame = *form.HTML;
    frame.SetPath((dir.path / "strony").string());
    // A page that is not found is an empty optional; the marker keeps it apart from a page with
    // empty text.
    const auto text = [&](const std::string& src) {
        return frame.Viewer1StreamRequest(src).value_or("<brak>");
    };
    EXPECT_EQ(text("plik.htm#kotwica"), "<p>z pliku</p>");
    EXPECT_EQ(text("pamiec.htm"), "<p>z pamięci</p>");
    // A page named relative to the folder never leaves it.
    EXPECT_EQ(text("../tajne.htm"), "<brak>");
    EXPECT_EQ(text((dir.path / "tajne.htm").string()), "<brak>");
    // An open archive answers alone, also for the pages it does not hold.
    StoreMemFile("pomoc.hta", std::string_view(MakeArchive({{"a.htm", "<p>z archiwum</p>"}})));
    frame.SetHTAFileName("pomoc.hta");
    EXPECT_EQ(text("a.htm"), "<p>z archiwum</p>");
    // The memory store still holds this page, so the miss shows that an archive replaces the other
    // sources instead of just coming first.
    EXPECT_EQ(text("pamiec.htm"), "<brak>");
    DeleteMemFile("pomoc.hta");
    DeleteMemFile("pamiec.htm");
}

TEST(HtmlFrameTest, TextGivenDirectlyStaysInTheStoreOnlyWhileShown) {
    ui::HeadlessBackend backend;
    const int before = GlobalMemFileBuffer().Count();
    {
        TForm_HTML form;
        form.HTML->OpenHTMLString(nullptr, "<title>Pierwsza</title><p>jeden</p>", "");
        form.HTML->OpenHTMLString(nullptr, "<title>Druga</title><p>dwa</p>", "");
        // One more entry after two calls: the second text took the first one's place.
        EXPECT_EQ(GlobalMemFileBuffer().Count(), before + 1);
        EXPECT_EQ(form.HTML->DocumentTitle(), "Druga");
        EXPECT_EQ(form.caption, "Druga");
    }
    EXPECT_EQ(GlobalMemFileBuffer().Count(), before);
}

TEST(HtmlFormTest, LinkRouting) {
    struct Case {
        const char* name;
        const char* url;
        const char* target;
        bool handled;
        const char* shell;  // what the shell was asked to open
    };
    // An address reaches the shell only if it begins with a web or mail scheme. The ftp and cmd:
    // links are marked handled yet open nothing, and only the local page is left unhandled.
    const Case cases[] = {
        {"web link", "https://e-deklaracje.mf.gov.pl/", "", true,
         "https://e-deklaracje.mf.gov.pl/"},
        {"mail link", "mailto:pomoc@orvik.pl", "", true, "mailto:pomoc@orvik.pl"},
        {"other scheme", "ftp://serwer/plik", "", true, ""},
        {"scheme later in the address", "strona.htm?u=http://x", "", true, ""},
        {"local page", "strona.htm#x", "", false, ""},
        {"window command", "cmd:zamknij", "", true, ""},
    };
    for (const Case& c : cases) {
        ui::HeadlessBackend backend;
        TForm_HTML form;
        bool handled = false;
        form.HTMLViewer1HotSpotTargetClick(c.target, c.url, handled);
        EXPECT_EQ(handled, c.handled) << c.name;
        const std::string shell = backend.ShellOpens().empty() ? "" : backend.ShellOpens()[0];
        EXPECT_EQ(shell, c.shell) << c.name;
    }
}

TEST(HtmlFormTest, WindowsOwnHandlerTakesItsCommandsFirst) {
    ui::HeadlessBackend backend;
    TForm_HTML form;
    std::vector<std::string> commands;
    form.FOnHTMLViewer1HotSpotTargetClick = [&](ui::Control*, const std::string&,
                                                const std::string& url, bool& handled) {
        // rfind from position 0 is a prefix test. Returning with handled untouched lets the form
        // route the link itself, which is how the https link still reaches the shell.
        if (url.rfind("cmd:", 0) != 0) return;
        commands.push_back(url);
        handled = true;
    };
    form.HTML->Viewer1->ClickLink("cmd:drukuj");
    form.HTML->Viewer1->ClickLink("https://x.pl/");
    EXPECT_EQ(commands, std::vector<std::string>{"cmd:drukuj"});
    EXPECT_EQ(backend.ShellOpens().size(), 1u);
}

TEST(HtmlFormTest, ArchiveLinksOpenTheArchivesWindowAtThePageAndBookmark) {
    ui::HeadlessBackend backend;
    StoreMemFile("pomoc.hta", std::string_view(MakeArchive(
                                  {{"start.htm", "<p>start</p>"}, {"b.htm", "<p>strona b</p>"}})));
    TForm_HTML form;
    // Splits into the archive pomoc.hta, the page b.htm and the bookmark rozdzial; the ?x tail is
    // dropped from the URL.
    form.HTML->Viewer1->ClickLink("pomoc.hta/b.htm#rozdzial?x");
    TForm_HTML* opened = FindHTMLWindow("POMOC.HTA");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->Visible());
    EXPECT_EQ(opened->HTML->URL(), "b.htm#rozdzial");
    EXPECT_NE(opened->HTML->Viewer1->Page().text.find("strona b"), std::string::npos);
    // The same link with a backslash reuses that window.
    form.HTML->Viewer1->ClickLink("pomoc.hta\\start.htm");
    EXPECT_EQ(FindHTMLWindow("pomoc.hta"), opened);
    EXPECT_EQ(opened->HTML->URL(), "start.htm");
    // A link with another target frame gets a window of its own on the same archive.
    bool handled = false;
    opened->HTMLViewer1HotSpotTargetClick("RAMKA", "b.htm", handled);
    EXPECT_TRUE(handled);
    int windows = 0;
    for (ui::Window* w : ui::App().Windows())
        if (auto* f = dynamic_cast<TForm_HTML*>(w); f && f->HTML->HTAFileName() == "pomoc.hta")
            ++windows;
    EXPECT_EQ(windows, 2);
    CloseAllHTMLWindows();
    ui::App().ProcessMessages();
    DeleteMemFile("pomoc.hta");
}

TEST(HtmlFrameTest, HelpDocumentJumpsInTheMainFrame) {
    for (const bool noHelpDoc : {false, true}) {
        ui::HeadlessBackend backend;
        StoreMemFile("pomoc.hta", std::string_view(MakeArchive({{"pomoc.HTM", "<p>spis treści</p>"},
                                                                {"strona.htm", "<p>strona</p>"}})));
        TForm_HTML form;
        form.HTML->SetNoHelpDoc(noHelpDoc);
        form.HTML->OpenHTML(nullptr, "pomoc.hta", "strona.htm", "kotwica", "");
        EXPECT_NE(form.HTML->Viewer1->Page().text.find("strona"), std::string::npos);
        // The bookmark passed to OpenHTML goes to the help document in MAIN, not to strona.htm,
        // which Viewer1 shows.
        EXPECT_EQ(form.HTML->MAIN->CurrentFile(), noHelpDoc ? "" : "pomoc.HTM#kotwica");
        EXPECT_EQ(form.HTML->Bookmark(), noHelpDoc ? "" : "pomoc.HTM#kotwica");
        DeleteMemFile("pomoc.hta");
    }
}

TEST(HtmlFrameTest, SwitchesCopyFindAndPrint) {
    ui::HeadlessBackend backend;
    TForm_HTML form;
    TFrame_HTML& frame = *form.HTML;
    frame.OpenHTMLString(nullptr, "<p>Ala ma kota</p>", "");
    frame.SetNoPrint(true);
    EXPECT_FALSE(frame.buttonPrint->visible);
    EXPECT_FALSE(frame.PopupMenu1->Find("Drukuj1")->visible);
    EXPECT_FALSE(frame.PopupMenu1->Find("N3")->visible);
    // Answers are queued before the action that raises the box. Nothing is selected yet, so the
    // key press asks for a selection.
    backend.AnswerBox("Informacja", "Zaznacz tekst", ui::MsgResult::OK);
    frame.Viewer1KeyDown('C', {false, true, false});
    backend.AnswerFind("psa");
    backend.AnswerBox("Informacja", "Nie znaleziono tekstu psa!", ui::MsgResult::OK);
    frame.buttonFind->Click();
    frame.SetNoCopy(true);
    EXPECT_FALSE(frame.PopupMenu1->Find("Kopiujtekst1")->visible);
    frame.Viewer1->SelectAll();
    EXPECT_EQ(frame.Viewer1->SelLength(), 0);
    frame.SetNoPrint(false);
    backend.AnswerPrintDialog(true);
    frame.buttonPrint->Click();
    EXPECT_EQ(backend.PrintCount(), 1);
    EXPECT_TRUE(backend.Failures().empty());
}

TEST(HtmlFormTest, LinkTableGivesTheLinksTarget) {
    tHTAFile archive;
    std::istringstream in(MakeArchive({{"LinkTable.htm", "stary.htm=nowy.htm\r\n"}}));
    archive.LoadFromStream(&in);
    // ResolveLink is given only the link, so the table has to be loaded first and is kept outside
    // the archive object. A link without an entry comes back unchanged.
    LoadLinkTableFrom(archive);
    EXPECT_EQ(ResolveLink("stary.htm"), "nowy.htm");
    EXPECT_EQ(ResolveLink("inny.htm"), "inny.htm");
}

}  // namespace
}  // namespace qo::lib
