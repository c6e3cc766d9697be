#include "platform/ui/html_page.h"

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/headless.h"
#include "platform/ui/html_view.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
namespace {

TEST(HtmlPage, ShowsWhatAPersonReads) {
    struct Case {
        const char* name;
        const char* html;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"report lines", "<font color=red>Błąd</font> wysyłki<br>drugi   wiersz<br>", "",
         "Błąd wysyłki\ndrugi wiersz"},
        {"title and body",
         "<html><head><title>Raport</title><style>p{}</style></head><body><p>a</p><p>b</p>"
         "</body></html>",
         "Raport", "a\nb"},
        {"scripts are not text", "<p>x<script>alert('y')</script></p><noscript>z</noscript>", "",
         "x"},
        {"broken markup recovers", "<p>ab<b>c", "", "abc"},
        {"table cells", "<table><tr><td>dla:</td><td><b>Jan</b></td></tr></table>", "", "dla: Jan"},
    };
    for (const Case& c : cases) {
        const HtmlPage page = ParseHtmlPage(c.html);
        EXPECT_EQ(page.title, c.title) << c.name;
        EXPECT_EQ(page.text, c.text) << c.name;
    }
}

TEST(HtmlPage, KeepsLinks) {
    const HtmlPage page = ParseHtmlPage(
        "<a href=\"https://e-deklaracje.mf.gov.pl\" target=\"_blank\">strona</a> i "
        "<a href=\"mailto:pomoc@example.pl\">poczta</a><a name=x>kotwica</a>");
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_EQ(page.links[0].href, "https://e-deklaracje.mf.gov.pl");
    EXPECT_EQ(page.links[0].text, "strona");
    EXPECT_EQ(page.links[0].target, "_blank");
    EXPECT_EQ(page.links[1].href, "mailto:pomoc@example.pl");
}

TEST(HtmlView, NeverLoadsRemoteAddresses) {
    HeadlessBackend ui;
    Window window("TView");
    auto& view = window.Add<HtmlView>("Viewer1");
    std::vector<std::string> requested;
    view.on_stream_request = [&](HtmlView&, const std::string& src) -> std::optional<std::string> {
        requested.push_back(src);
        return "<title>" + src + "</title>";
    };
    const struct {
        const char* url;
        bool loads;
    } cases[] = {{"strona.htm", true},           {"help/a.htm", true},
                 {"C:\\pomoc\\a.htm", true},     {"http://example.com/x.htm", false},
                 {"https://example.com", false}, {"javascript:alert(1)", false},
                 {"file:///etc/passwd", false}};
    for (const auto& c : cases) {
        requested.clear();
        view.ClickLink(c.url);
        EXPECT_EQ(!requested.empty(), c.loads) << c.url;
    }
}

TEST(HtmlView, SelectionCopyFindAndHistory) {
    HeadlessBackend ui;
    Window window("TView");
    auto& view = window.Add<HtmlView>("Viewer1");
    view.history_max = 20;
    view.on_stream_request = [](HtmlView&, const std::string& src) -> std::optional<std::string> {
        return "<p>strona " + src + "</p>";
    };
    view.LoadFromString("<p>Ala ma kota</p><p>kot ma Alę</p>");
    EXPECT_TRUE(view.Find("KOT", false));
    EXPECT_EQ(view.SelText(), "kot");
    EXPECT_TRUE(view.Find("kot", true));
    EXPECT_EQ(view.SelText(), "kot");
    EXPECT_FALSE(view.Find("pies", false));
    view.CopyToClipboard();
    EXPECT_EQ(ui.Clipboard(), "kot");

    view.ClickLink("a.htm");
    view.ClickLink("b.htm");
    EXPECT_EQ(view.Page().text, "strona b.htm");
    EXPECT_TRUE(view.CanGoBack());
    view.GoBack();
    EXPECT_EQ(view.Page().text, "strona a.htm");
    EXPECT_TRUE(view.CanGoForward());
}

}  // namespace
}  // namespace qo::platform::ui
