#include "library/send_window.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "formmodel/formset/zestaw_formularzy.h"
#include "library/current_dir.h"
#include "library/send_log.h"
#include "platform/ui/headless.h"
#include "tests/library/send_window_fixture.h"

namespace qo::library {
namespace {

namespace ui = platform::ui;

using fixtures::Form;
using fixtures::WindowFixture;

TEST(SendWindowTest, SelectionAndSendChoiceDefaults) {
    struct Case {
        const char* name;
        std::string forms;
        std::map<std::string, std::string> logs;
        bool selected;
        const char* checked;
        bool allZEnabled;
    };
    TLogRow accepted;
    accepted.Identyfikator = "R";
    accepted.StatusNo = 200;
    const Case cases[] = {
        {"one main form with its attachment",
         Form("1") + Form("2", "1"),
         {},
         true,
         "m_Send",
         false},
        {"two main forms", Form("1") + Form("2"), {}, false, "m_SendAllNoZ", false},
        {"two unsent forms sharing a package",
         Form("1", "", "P") + Form("2", "", "P"),
         {},
         false,
         "m_SendAllZ",
         true},
        {"a package whose second form was accepted",
         Form("1", "", "P") + Form("2", "", "P"),
         {{"2", LogRowsToText({accepted})}},
         false,
         "m_SendAllNoZ",
         false},
    };
    for (const Case& c : cases) {
        WindowFixture f(c.forms);
        f.logs = c.logs;
        f.Fill();
        EXPECT_EQ(f.window.ListBox1.Selected() != nullptr, c.selected) << c.name;
        EXPECT_TRUE(f.Checked(c.checked)) << c.name;
        EXPECT_EQ(f.Enabled("m_SendAllZ"), c.allZEnabled) << c.name;
    }
}

TEST(SendWindowTest, OnlyMainFormsCanBeSelected) {
    WindowFixture f(Form("1") + Form("2", "1") + Form("3", "9"));
    f.Fill();
    const std::vector<ui::TreeNode*> nodes = f.window.ListBox1.AllNodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(f.window.ListBox1.TopItems().size(), 2u) << "the orphan is a root node";
    ui::TreeNode* orphan = f.window.ListBox1.TopItems()[1].get();
    EXPECT_EQ(orphan->text, "Formularz 3");
    f.window.ListBox1.Select(orphan);
    EXPECT_EQ(f.window.ListBox1.Selected(), nullptr);
    f.window.ListBox1.Select(f.window.ListBox1.TopItems()[0]->Children()[0].get());
    EXPECT_EQ(f.window.ListBox1.Selected(), nullptr) << "an attached form";
}

TEST(SendWindowTest, QuestionsBeforeSendingAgain) {
    struct Case {
        const char* name;
        std::optional<int> status;
        bool testRow;
        bool testMode;
        const char* question;  // empty: no box expected
        ui::MsgResult answer;
        bool result;
    };
    const Case cases[] = {
        {"accepted, No stops", 200, false, false, "był już wysłany i przyjęty", ui::MsgResult::No,
         false},
        {"accepted, Yes goes on", 200, false, false, "był już wysłany i przyjęty",
         ui::MsgResult::Yes, true},
        {"awaiting, No stops", 302, false, false, "oczekuje na akceptację", ui::MsgResult::No,
         false},
        {"accepted in test mode", 200, false, true, "", ui::MsgResult::None, true},
        {"accepted test row", 200, true, false, "", ui::MsgResult::None, true},
        {"never read", std::nullopt, false, false, "", ui::MsgResult::None, true},
    };
    for (const Case& c : cases) {
        WindowFixture f(Form("1"));
        TLogRow row;
        row.Identyfikator = "R1";
        row.StatusNo = c.status;
        row.TEST = c.testRow;
        f.logs["1"] = LogRowsToText({row});
        f.Fill();
        f.window.SetTestMode(c.testMode);
        if (*c.question) f.backend.AnswerBox("UWAGA !", c.question, c.answer);
        EXPECT_EQ(f.window.TestWarunkowPoczatkowych(), c.result) << c.name;
        EXPECT_TRUE(f.backend.Failures().empty()) << c.name;
    }
}

TEST(SendWindowTest, StoredLogKeepsEarlierRowsAndQueuesANotice) {
    WindowFixture f(Form("1"));
    TLogRow first;
    first.Identyfikator = "R1";
    first.StatusNo = 200;
    first.StatusTx = "Przyjęto";
    f.logs["1"] = LogRowsToText({first});
    f.Fill();
    TLogRow second;
    second.Identyfikator = "R2";
    second.XML = "<D><p:DaneAutoryzujace>x</p:DaneAutoryzujace></D>";
    f.window.AppendLogRow(second);
    f.window.ZapiszDaneDoPolaEDeklaracje(f.set.Items(0));
    const std::vector<TLogRow> rows = LogRowsFromText(f.logs["1"]);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].StatusTx, "Przyjęto");
    EXPECT_EQ(rows[1].Identyfikator, "R2");
    EXPECT_TRUE(f.window.KoniecznyZapisDanych());
    EXPECT_TRUE(f.window.TimerOnSave.Enabled());
}

}  // namespace
}  // namespace qo::library

namespace qo::library {
namespace {

TEST(SendWindowTest, BuilderDialogsAnsweredByTheWindow) {
    struct Case {
        formmodel::TMessageBoxButtons buttons;
        ui::MsgResult answer;
        formmodel::TMessageBoxResult expected;
    };
    const Case cases[] = {
        {formmodel::mbb_YesNo, ui::MsgResult::No, formmodel::mbr_No},
        {formmodel::mbb_YesNoCancel, ui::MsgResult::Cancel, formmodel::mbr_Cancel},
        {formmodel::mbb_OKCancel, ui::MsgResult::OK, formmodel::mbr_OK},
    };
    for (const Case& c : cases) {
        WindowFixture f(Form("1"));
        f.backend.AnswerBox("Pytanie", "Czy", c.answer);
        formmodel::TDataXSDXML& b = f.window.DataXSDXML();
        EXPECT_EQ(
            b.OnMessageBox(&b, "Czy dalej?", "Pytanie", formmodel::mbb_Information, c.buttons),
            c.expected);
    }

    WindowFixture f(Form("1"));
    f.backend.OnModal("TEditMemo_Form", [](ui::Window& w) {
        auto& memo = w.Get<ui::Memo>("Memo1");
        memo.SetText(memo.Text() + " zmieniony");
        w.Get<ui::Button>("b_Akceptuj").Click();
    });
    formmodel::TDataXSDXML& b = f.window.DataXSDXML();
    std::string lines = "Opis";
    EXPECT_TRUE(b.OnEditMemo(&b, "Uwagi", lines));
    EXPECT_EQ(lines, "Opis zmieniony");
    f.backend.OnModal("TEditMemo_Form",
                      [](ui::Window& w) { w.Get<ui::Button>("b_Anuluj").Click(); });
    EXPECT_FALSE(b.OnEditMemo(&b, "Uwagi", lines));
    EXPECT_EQ(lines, "Opis zmieniony");
}

}  // namespace
}  // namespace qo::library

namespace qo::library {
namespace {

const std::filesystem::path kSample =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
    "tools/qohost/sample";

// The sample definition with a start script that offers sending without a signature.
std::string SampleDefinitionWithoutSignature() {
    std::ifstream in(kSample / "ZZ1.DIGX", std::ios::binary);
    std::string digx((std::istreambuf_iterator<char>(in)), {});
    const std::string script =
        "procedure Start; begin Eksport('JESTBEZPODPISU') := 1; "
        "Eksport('OPISBEZPODPISU') := 'Dane autoryzujace'; end;";
    const std::string empty = "<SkryptPoczatkowy><![CDATA[]]></SkryptPoczatkowy>";
    digx.replace(digx.find(empty), empty.size(),
                 "<SkryptPoczatkowy><![CDATA[" + script + "]]></SkryptPoczatkowy>");
    return digx;
}

std::string SampleForm() {
    return "[FORM_ZZ1_1]\r\nsymbol=ZZ-1\r\nname=ZZ-1 Deklaracja pokazowa\r\nID=2001\r\nType=1\r\n"
           "DIGXName=ZZ1\r\nP1=Abc\r\nP2=10\r\nP3=2025\r\n";
}

TEST(SendWindowTest, HostAuthorizationDataGoIntoTheDeclarationWithoutTheDialog) {
    const CurrentDirGuard keep;
    SetCurrentDir(kSample.string());
    WindowFixture f(SampleForm());
    f.Fill();
    ASSERT_TRUE(f.window.AddDigX("ZZ1.DIGX", SampleDefinitionWithoutSignature()));
    std::string caption;
    EXPECT_EQ(f.window.GetCzyBezPodpisu(f.set.Items(0), caption, true), 1);
    EXPECT_EQ(caption, "Dane autoryzujace");

    f.window.FExtAuthenticationData =
        "NIP=526-025-02-74,PESEL=,NAZWISKO=Kowalska,IMIE1=Anna,DATAUR=1984-03-15,KWOTAPOP=1200.50";
    f.window.FShowRaport = false;
    // The library's own engine refuses every document: the send ends as broken off.
    f.backend.AnswerBox("Wysyłanie deklaracji do US...", "zostało przerwane", ui::MsgResult::OK);
    std::vector<std::string> result;
    f.window.TworzXML(true, {{"ZZ-1", f.set.Items(0)}}, true, result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_NE(result[0].find("DaneAutoryzujace"), std::string::npos) << result[0];
    EXPECT_NE(result[0].find("5260250274"), std::string::npos) << "NIP without dashes";
    EXPECT_EQ(f.backend.ModalCount("TEditPodpis_Form"), 0);
    EXPECT_FALSE(f.window.BylaTransmisja());
    EXPECT_TRUE(f.logs["2001"].empty()) << "nothing sent, nothing logged";
}

}  // namespace
}  // namespace qo::library
