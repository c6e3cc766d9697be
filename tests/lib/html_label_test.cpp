/*
 * Follows a label that shows sections of a bank as its links are clicked: #: changes the section,
 * back returns along the history, and help: opens the section in a separate window that later help
 * links use again. LabelFixture wires bank, window and label together; the tests then drive the
 * label and read back its page.
 */
#include "lib/html_label.h"

#include <gtest/gtest.h>

#include "lib/html_window_form.h"
#include "platform/ui/headless.h"

namespace qo::lib {
namespace {

namespace ui = platform::ui;

struct LabelFixture {
    LabelFixture() : label(window.Add<THtmlLabel>("HtmlLabel1")) {
        lines.SetText("#a\n<p>AAA</p>\n#b\n<p>BBB</p>\n#c\n<p>CCC</p>\n#d\n<p>DDD</p>\n#pusta\n#x");
        bank.SetText(&lines);
        label.SetHTMLBank(&bank);
    }
    std::string Shown() const { return label.Page().text; }

    // The order matters: window must exist before label is bound to what it returns, and
    // destruction runs backwards, so the window goes before the bank and the backend.
    ui::HeadlessBackend backend;
    platform::StringList lines;
    THTMLBank bank;
    ui::Window window{"TForm_Test"};
    THtmlLabel& label;
};

TEST(HtmlLabelTest, SectionLinksAndBackKeepTheirPositions) {
    LabelFixture f;
    f.label.ClickLink("#:A");
    // Going back restores the position a section had when it was left, so each section gets a
    // value of its own.
    f.label.VertPos = 10;
    f.label.ClickLink("#:b");
    f.label.VertPos = 20;
    f.label.ClickLink("#:c");
    EXPECT_EQ(f.Shown(), "CCC");
    f.label.ClickLink("BACK");
    EXPECT_EQ(f.Shown(), "BBB");
    EXPECT_EQ(f.label.VertPos, 20);
    f.label.ClickLink("back");
    EXPECT_EQ(f.Shown(), "AAA");
    EXPECT_EQ(f.label.VertPos, 10);
    EXPECT_EQ(f.label.HistoryList.size(), 2u);
    // A new section cuts the entries after the current one.
    f.label.ClickLink("#:d");
    ASSERT_EQ(f.label.HistoryList.size(), 1u);
    EXPECT_EQ(f.label.HistoryList[0].first, "a");
    EXPECT_EQ(f.Shown(), "DDD");
}

TEST(HtmlLabelTest, MissingOrEmptySectionShowsTheNotice) {
    LabelFixture f;
    for (const char* name : {"pusta", "nieznana"}) {
        f.label.SetSectionName(name);
        EXPECT_NE(f.label.Caption().find("Text jest niedostępny !"), std::string::npos) << name;
    }
    // The bank going leaves the label without one.
    auto bank = std::make_unique<THTMLBank>();
    f.label.SetHTMLBank(bank.get());
    bank.reset();
    EXPECT_EQ(f.label.HTMLBank(), nullptr);
}

TEST(HtmlLabelTest, HelpLinkOpensTheOneHelpWindow) {
    LabelFixture f;
    f.label.ClickLink("help:B");
    TForm_HTMLWindow* help = HTMLHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->Visible());
    EXPECT_EQ(help->HTMLView.Page().text, "BBB");
    f.label.ClickLink("help:c");
    EXPECT_EQ(HTMLHelpWindow(), help);
    EXPECT_EQ(help->HTMLView.Page().text, "CCC");
    // The second help link left b in the history, so the shared window navigates instead of
    // starting afresh.
    ASSERT_EQ(help->HTMLView.HistoryList.size(), 1u);
    EXPECT_EQ(help->HTMLView.HistoryList[0].first, "b");
    FreeHTMLHelpWindow();
}

}  // namespace
}  // namespace qo::lib
