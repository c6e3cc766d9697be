// The HTML windows through the GTK toolkit: a page in the HTML window, a section of a bank in
// the help window, and a local page in the web page window once it has loaded.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "lib/html_bank.h"
#include "lib/html_form.h"
#include "lib/html_window_form.h"
#include "lib/web_browser_form.h"
#include "platform/codepage.h"
#include "platform/string_list.h"
#include "tests/platform/ui/gtk/desktop_test.h"

namespace qo {
namespace {

namespace fs = std::filesystem;
using test::DesktopTest;

// A folder of the test's own for the pages it shows.
struct PageFolder {
    PageFolder() : path(fs::temp_directory_path() / ("qo-shots-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~PageFolder() { fs::remove_all(path); }
    fs::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
        return path / name;
    }
    fs::path path;
};

const char kPage[] =
    "<h2>Zeznanie PIT-37 za rok 2024</h2><p>Formularz składa podatnik, który uzyskał dochody "
    "<b>wyłącznie za pośrednictwem płatnika</b>.</p><ul><li>Termin złożenia: 30 kwietnia</li>"
    "<li>Urząd: właściwy według miejsca zamieszkania</li></ul><p><a href=\"#uwagi\">Uwagi"
    "</a> &ndash; zażółć gęślą jaźń</p>";

TEST_F(DesktopTest, HtmlWindowShowsAPageOfAFile) {
    PageFolder dir;
    const fs::path file = dir.Write("zeznanie.htm", platform::Utf8ToCp1250(kPage));
    lib::TForm_HTML* window = lib::ShowHTMLWindow(nullptr, file.string(), "", "", false, false,
                                                  false, "", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Shot(*window, "html_window");
    lib::CloseAllHTMLWindows();
}

TEST_F(DesktopTest, HelpWindowShowsASectionOfTheBank) {
    lib::THTMLBank bank;
    platform::StringList text;
    text.SetText(std::string("#Wstep\n") + kPage + "\n#Inna\n<p>inna sekcja</p>");
    bank.SetText(&text);
    lib::ShowHTMLHelpWindow(nullptr, &bank, "Wstep");
    ASSERT_NE(lib::HTMLHelpWindow(), nullptr);
    Shot(*lib::HTMLHelpWindow(), "help_window");
    lib::FreeHTMLHelpWindow();
}

TEST_F(DesktopTest, WebPageWindowDropsTheWaitingPageOnceLoaded) {
    PageFolder dir;
    const fs::path file = dir.Write("upo.htm", std::string("<meta charset=\"utf-8\">") + kPage);
    lib::TPelmixLIBWebProwserForm form;
    form.caption = "Urzędowe Poświadczenie Odbioru";
    form.SetOnDocumentComplete([](lib::TPelmixLIBWebProwserForm& f) { f.SetWaitingText(""); });
    form.SetWaitingText("czekaj");
    form.Show();
    form.SetURLStart("file://" + file.string());
    EXPECT_TRUE(Pump([&] { return form.DocumentComplete(); }));
    EXPECT_EQ(form.WaitingTextBrowser, nullptr);
    Shot(form, "web_page");
    form.Close();
}

}  // namespace
}  // namespace qo
