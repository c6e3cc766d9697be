#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/headless.h"
#include "platform/ui/page_control.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
namespace {

TEST(Dialogs, QueuedAnswersMatchOnTitle) {
    HeadlessBackend ui;
    std::vector<std::string> reported;
    ui.SetFailureReporter([&](const std::string& m) { reported.push_back(m); });
    ui.AnswerFileDialog("Wybierz plik załącznika zeznanie", "/tmp/zal.pdf");
    ui.AnswerFileDialog("Zapisz", std::nullopt);
    ui.AnswerInput("Podaj", std::string("123"));
    ui.AnswerInput("Anuluj", std::nullopt);
    ui.AnswerFolder("Wybierz folder dla plików XML", std::string("/tmp/xml"));

    FileDialog save;
    save.kind = FileDialogKind::Save;
    save.title = "Zapisz";
    EXPECT_FALSE(save.Execute());
    FileDialog open;
    open.title = "Wybierz plik załącznika zeznanie";
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.file_name, "/tmp/zal.pdf");
    EXPECT_EQ(InputBox("Podaj", "Kwota:", "0"), "123");
    EXPECT_EQ(InputBox("Anuluj", "Kwota:", "0"), "0");
    EXPECT_EQ(BrowseForFolder("Wybierz folder dla plików XML", "/"), "/tmp/xml");
    EXPECT_TRUE(reported.empty());

    PrintDialog print;
    EXPECT_FALSE(print.Execute());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "unexpected print dialog");
    ui.AnswerPrintDialog(true, PrintRange::PageNums, 2, 3);
    ASSERT_TRUE(print.Execute());
    EXPECT_EQ(print.from_page, 2);
    EXPECT_EQ(print.to_page, 3);

    std::string sought;
    FindDialog find;
    find.on_find = [&](FindDialog& d) { sought = d.find_text + (d.match_case ? "/case" : ""); };
    ui.AnswerFind("Raport", true);
    find.Execute();
    EXPECT_EQ(sought, "Raport/case");
    EXPECT_TRUE(ui.TranscriptHas("dialog save \"Zapisz\" -> cancel"));
}

TEST(PageControl, OnePageShownAtATime) {
    HeadlessBackend ui;
    Window window("TPocztaEDeklaracje_Form");
    auto& pages = window.Add<PageControl>("PageControl1");
    auto& xml = window.Add<TabSheet>("ts_XML", &pages);
    auto& sent = window.Add<TabSheet>("ts_Send", &pages);
    auto& button = window.Add<Button>("bClose", &sent);
    pages.AddPage(xml);
    pages.AddPage(sent);
    int changes = 0;
    pages.on_change = [&](PageControl&) { ++changes; };
    EXPECT_EQ(pages.ActivePage(), &xml);
    EXPECT_FALSE(button.Showing());
    pages.SetActivePage(&sent);
    EXPECT_TRUE(button.Showing());
    EXPECT_FALSE(xml.visible);
    EXPECT_EQ(pages.ActivePageIndex(), 1);
    EXPECT_EQ(changes, 1);
}

TEST(WebView, NavigatesThroughTheBackend) {
    HeadlessBackend ui;
    Window window("TPelmixLIBWebProwserForm");
    auto& web = window.Add<WebView>("WebBrowser");
    int completed = 0;
    web.on_document_complete = [&](WebView&) { ++completed; };
    web.Navigate("https://e-deklaracje.mf.gov.pl/upo");
    EXPECT_TRUE(ui.TranscriptHas("navigate WebBrowser https://e-deklaracje.mf.gov.pl/upo"));
    web.DocumentComplete();
    EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace qo::platform::ui
