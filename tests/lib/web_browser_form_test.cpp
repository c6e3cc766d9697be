#include "lib/web_browser_form.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "lib/orvik_ht_label.h"
#include "platform/codepage.h"
#include "platform/ui/headless.h"

namespace qo::lib {
namespace {

namespace ui = platform::ui;

std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WebBrowserFormTest, WaitingPageIsTheSameTwoLinesInThePrivateFolder) {
    ui::HeadlessBackend backend;
    TPelmixLIBWebProwserForm form;
    form.SetWaitingText("");
    EXPECT_EQ(form.WaitingTextBrowser, nullptr);
    const std::string expected = platform::Utf8ToCp1250(
        "<center><h2>Trwa wczytywanie strony e-Deklaracji<br>z formularzem</h2><h1>Urzędowego "
        "Poświadczenia Odbioru.</h1>\r\n<br><h3>UWAGA!<br>Formularz UPO wymaga zainstalowanego "
        "programu<br>\"Acrobat Reader\".</h3>\r\n");
    for (const char* text : {"czekaj", "cokolwiek innego"}) {
        form.SetWaitingText(text);
        EXPECT_EQ(ReadBytes(TPelmixLIBWebProwserForm::WaitingPageFile()), expected) << text;
    }
    const auto folder =
        std::filesystem::path(TPelmixLIBWebProwserForm::WaitingPageFile()).parent_path();
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    ASSERT_NE(form.WaitingTextBrowser, nullptr);
    EXPECT_TRUE(form.WaitingTextBrowser->offline);
    EXPECT_EQ(form.WaitingTextBrowser->LocationUrl(), TPelmixLIBWebProwserForm::WaitingPageFile());
    form.SetWaitingText("");
    EXPECT_EQ(form.WaitingTextBrowser, nullptr);
    EXPECT_EQ(form.FindControl("WaitingTextBrowser"), nullptr);
}

TEST(WebBrowserFormTest, DocumentCompleteTellsTheOwner) {
    ui::HeadlessBackend backend;
    TPelmixLIBWebProwserForm form;
    int told = 0;
    form.SetOnDocumentComplete([&](TPelmixLIBWebProwserForm& f) {
        ++told;
        f.SetWaitingText("");
    });
    form.SetWaitingText("czekaj");
    form.SetURLStart("https://e-deklaracje.mf.gov.pl/");
    EXPECT_FALSE(form.DocumentComplete());
    form.WebBrowser.DocumentComplete();
    EXPECT_TRUE(form.DocumentComplete());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(form.WaitingTextBrowser, nullptr);
    EXPECT_TRUE(backend.TranscriptHas("https://e-deklaracje.mf.gov.pl/"));
}

TEST(OrvikHTLabelTest, LinksOpenedByTheShellOnlyForWebAndMail) {
    ui::HeadlessBackend backend;
    ui::Window window("TForm_Test");
    auto& label = window.Add<TOrvikHTLabel>("l_Info");
    label.caption = "Zobacz <a href=\"https://x.pl/\">stronę</a> i <a href=\"formularz\">to</a>";
    EXPECT_EQ(label.Links(), (std::vector<std::string>{"https://x.pl/", "formularz"}));
    std::vector<std::string> clicked;
    label.OnHyperLinkClick = [&](TOrvikHTLabel&, const std::string& link) {
        clicked.push_back(link);
    };
    for (const char* link : {"https://x.pl/", "MailTo:pomoc@orvik.pl", "formularz"})
        label.MouseUp(link);
    EXPECT_EQ(backend.ShellOpens(),
              (std::vector<std::string>{"https://x.pl/", "MailTo:pomoc@orvik.pl"}));
    EXPECT_EQ(clicked.size(), 3u);
    // Leaving a link repaints once.
    label.MouseMove("formularz");
    EXPECT_EQ(label.cursor, ui::Cursor::HandPoint);
    label.MouseMove("");
    label.MouseMove("");
    EXPECT_EQ(label.RepaintCount, 1);
    EXPECT_EQ(label.cursor, ui::Cursor::Default);
}

TEST(OrvikHTLabelTest, TextBoxFollowsTheLayout) {
    const ui::Rect client{0, 10, 100, 60};
    EXPECT_EQ(TextBox(client, 21, TTextLayout::tlTop).top, 10);
    EXPECT_EQ(TextBox(client, 21, TTextLayout::tlCenter).top, 24);
    EXPECT_EQ(TextBox(client, 21, TTextLayout::tlBottom).top, 39);
}

}  // namespace
}  // namespace qo::lib
