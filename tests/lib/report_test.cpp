#include "lib/report.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "lib/report_form.h"
#include "platform/date_time.h"
#include "platform/ui/app.h"
#include "platform/ui/headless.h"

namespace qo::lib {
namespace {

namespace ui = platform::ui;

class ReportTest : public ::testing::Test {
protected:
    ReportTest() {
        ui.SetFailureReporter([](const std::string& m) { ADD_FAILURE() << m; });
        ui::App().title = "Orvik Test";
    }
    ~ReportTest() override {
        FreeRaport();
        ui.ProcessMessages();
    }
    int WindowsShown() const {
        int n = 0;
        for (const auto& line : ui.Transcript())
            if (line.rfind("show-noactivate Tform_Raport", 0) == 0) ++n;
        return n;
    }
    ui::HeadlessBackend ui;
};

TEST_F(ReportTest, BurstOfLinesLoadsTheViewerOnce) {
    for (int i = 0; i < 100; ++i)
        AddRaport("<font color=blue>wiersz " + std::to_string(i) + "</font>");
    Tform_Raport* w = Raport().Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WindowsShown(), 1);
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(ui::App().ActiveWindow(), nullptr);  // shown without taking the focus
    ui.Advance(9);
    EXPECT_EQ(w->HTMLViewer1->LoadCount(), 0);
    ui.Advance(1);
    EXPECT_EQ(w->HTMLViewer1->LoadCount(), 1);
    ui.Advance(100);
    EXPECT_EQ(w->HTMLViewer1->LoadCount(), 1);
    EXPECT_TRUE(w->HTMLViewer1->ScrolledToEnd());
    EXPECT_EQ(w->memo1.size(), 100u);
    EXPECT_EQ(w->memo1[3], "<font color=blue>wiersz 3</font><br>");
    const std::string& text = w->HTMLViewer1->Page().text;
    EXPECT_EQ(text.substr(0, 18), "wiersz 0\nwiersz 1\n");
    EXPECT_EQ(text.substr(text.size() - 9), "wiersz 99");
}

TEST_F(ReportTest, HideModeAndSilent) {
    HideRaport();
    AddRaport("a");
    EXPECT_EQ(Raport().Window(), nullptr);
    ShowRaport();  // no window yet: nothing to show
    EXPECT_EQ(Raport().Window(), nullptr);
    EXPECT_FALSE(RaportShownModeless());
    AddRaport("b");  // hide mode is off now
    ASSERT_NE(Raport().Window(), nullptr);
    EXPECT_EQ(Raport().Window()->memo1, (std::vector<std::string>{"a<br>", "b<br>"}));
    HideRaport();
    EXPECT_FALSE(Raport().Window()->Visible());
    ShowRaport();
    EXPECT_TRUE(Raport().Window()->Visible());
    EXPECT_TRUE(RaportShownModeless());

    Raport().Silent = true;
    EXPECT_EQ(Raport().Add("c"), -1);
    EXPECT_EQ(Raport().Count(), 2);
}

TEST_F(ReportTest, HeaderStampIsKeptApart) {
    ui.Clock().SetNow(platform::EncodeDateTime(2026, 1, 5, 10, 20, 30, 0));
    Raport().Nowy();
    EXPECT_EQ(Raport().Add("pierwszy"), 0);
    EXPECT_EQ(Raport().naglowek(), "Raport: 05-01-2026 10:20:30");
    EXPECT_EQ(Raport().Lines(), (std::vector<std::string>{"pierwszy"}));
}

TEST_F(ReportTest, SaveWritesWindows1250) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("qo-raport-" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".html");
    AddRaport("a");
    AddRaport("<b>Błąd</b> żółw");
    ui.AnswerFileDialog("Zapisz raport do pliku", path.string());
    Raport().Window()->b_Zapisz->Click();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    const std::string expected =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=windows-1250\"><title>Orvik Test</title></head><body>\r\n"
        "a<br>\r\n"
        "<b>B\xB3\xB9"
        "d</b> \xBF\xF3\xB3w<br>\r\n"
        "</body></html>\r\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(Raport().Window()->Visible());  // shown again after the dialog
    EXPECT_TRUE(ui.TranscriptHas("hide Tform_Raport"));
}

TEST_F(ReportTest, ClosingTheWindowClearsTheReport) {
    AddRaport("a");
    AddRaport("b");
    Raport().Window()->Close();
    EXPECT_EQ(Raport().Count(), 0);
    ui.ProcessMessages();
    EXPECT_EQ(Raport().Window(), nullptr);
    AddRaport("c");
    ASSERT_NE(Raport().Window(), nullptr);
    EXPECT_EQ(Raport().Window()->memo1, (std::vector<std::string>{"c<br>"}));
    ClearRaport();
    EXPECT_EQ(Raport().Window(), nullptr);
}

TEST_F(ReportTest, MailAsksAboutTechnicalSupport) {
    struct Case {
        const char* name;
        ui::MsgResult answer;
        int mails;
        const char* recipient;
    };
    const Case cases[] = {{"Yes", ui::MsgResult::Yes, 1, "pomoc@orvik.pl"},
                          {"No", ui::MsgResult::No, 1, ""},
                          {"Cancel", ui::MsgResult::Cancel, 0, ""}};
    for (const Case& c : cases) {
        const std::size_t before = ui.Mails().size();
        AddRaport("linia");
        ui.Advance(10);
        ui.AnswerBox("Wysyłanie raportu.", "Czy wysłać raport do Pomocy technicznej Orvik?",
                     c.answer);
        Raport().Window()->b_WyslijRaport->Click();
        ASSERT_EQ(ui.Mails().size() - before, static_cast<std::size_t>(c.mails)) << c.name;
        if (c.mails) {
            const ui::MailRequest& m = ui.Mails().back();
            EXPECT_EQ(m.recipient, c.recipient) << c.name;
            EXPECT_EQ(m.subject, "Raport z programu: Orvik Test") << c.name;
            EXPECT_EQ(m.body, "linia") << c.name;
            EXPECT_TRUE(m.with_dialog) << c.name;
        }
        ClearRaport();
        ui.ProcessMessages();
    }
    AddRaport("x");
    Raport().Window()->SetNoRaport(true);
    Raport().Window()->b_WyslijRaport->Click();  // no question
    ASSERT_FALSE(ui.Mails().empty());
    EXPECT_EQ(ui.Mails().back().recipient, "");
    EXPECT_EQ(ui.Mails().back().subject, "Raport Orvik Test");
}

TEST_F(ReportTest, CopySelectionOrEverything) {
    AddRaport("pierwsza");
    AddRaport("druga");
    Tform_Raport* w = Raport().Window();
    ui.Advance(10);
    w->b_Kopiuj->Click();
    EXPECT_EQ(ui.Clipboard(), "pierwsza\ndruga");
    EXPECT_EQ(w->HTMLViewer1->SelLength(), 0);
    w->HTMLViewer1->Select(9, 5);
    w->PopupMenu1->Find("Zapiszdoschowka1")->Click();
    EXPECT_EQ(ui.Clipboard(), "druga");
}

TEST_F(ReportTest, PrintDefaultPrintsOnceShown) {
    Raport();
    HideRaport();
    AddRaport("a");
    ShowRaport();  // no window: nothing
    AddRaport("b");
    Tform_Raport* w = Raport().Window();
    ASSERT_NE(w, nullptr);
    w->Hide();
    w->SetPrintDefault(true);
    ui.AnswerPrintDialog(true);
    ShowRaport();
    ui.ProcessMessages();
    EXPECT_EQ(ui.PrintCount(), 1);
    EXPECT_FALSE(w->PrintDefault());
}

TEST_F(ReportTest, LinksOpenOnlyThroughTheShellAllowlist) {
    AddRaport("<a href=\"https://e-deklaracje.mf.gov.pl/\">strona</a>");
    Tform_Raport* w = Raport().Window();
    ui.Advance(10);
    const int loads = w->HTMLViewer1->LoadCount();
    for (const char* url : {"https://e-deklaracje.mf.gov.pl/", "javascript:alert(1)", "strona.htm",
                            "ftp://example.com/x"})
        w->HTMLViewer1->ClickLink(url);
    EXPECT_EQ(ui.ShellOpens(), (std::vector<std::string>{"https://e-deklaracje.mf.gov.pl/"}));
    EXPECT_EQ(w->HTMLViewer1->LoadCount(), loads);  // the view never navigates
}

TEST_F(ReportTest, AddCheckBoxShowsPanel2) {
    AddRaport("a");
    Tform_Raport* w = Raport().Window();
    EXPECT_FALSE(w->Panel2->visible);
    int clicks = 0;
    w->AddCheckBox("cb_Szczegoly", "Szczegóły", true, [&](ui::CheckBox&) { ++clicks; });
    EXPECT_TRUE(w->Panel2->visible);
    auto& box = w->Get<ui::CheckBox>("cb_Szczegoly");
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(clicks, 0);
    box.Click();
    EXPECT_EQ(clicks, 1);
}

// Clearing the report lets its window go: a window cleared during its own modal showing stays
// alive until that showing has ended, and a second showing of the empty report shows nothing.
TEST_F(ReportTest, ModalReportClosedByItsUserIsFreedAfterItsShowing) {
    AddRaport("wiersz");
    int shown = 0;
    ui.OnModal("Tform_Raport", [&](ui::Window& w) {
        ++shown;
        ClearRaport();  // a new run starts while the report is shown
        ui.ProcessMessages();
        w.Close();
    });
    ShowRaportModal("Raport");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Raport().Window(), nullptr);
    ui.ProcessMessages();
    ShowRaportModal("Raport");
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace qo::lib
