#include "platform/ui/headless.h"

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
namespace {

class Dialog : public Window {
public:
    Dialog() : Window("TDialog") {
        caption = "Wybór";
        Add<Label>("Label1").caption = "Wybierz pozycję";
        ok = &Add<Button>("b_OK");
        ok->modal_result = ModalResult::OK;
        ok->default_button = true;
        cancel = &Add<Button>("b_Cancel");
        cancel->modal_result = ModalResult::Cancel;
        cancel->cancel_button = true;
        edit = &Add<Edit>("e_Tekst");
    }
    Button* ok;
    Button* cancel;
    Edit* edit;
};

TEST(HeadlessBackend, HandlerClosesModalWindow) {
    HeadlessBackend ui;
    ui.OnModal("TDialog", [](Window& w) {
        w.Get<Edit>("e_Tekst").Type("abc");
        w.Get<Button>("b_OK").Click();
    });
    Dialog dialog;
    EXPECT_EQ(dialog.ShowModal(), ModalResult::OK);
    EXPECT_EQ(dialog.edit->Text(), "abc");
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(ui.ModalCount("TDialog"), 1);
    EXPECT_TRUE(ui.TranscriptHas("modal TDialog -> OK"));
}

TEST(HeadlessBackend, KeysReachDefaultAndCancelButtons) {
    struct Case {
        const char* name;
        int key;
        ModalResult result;
    };
    const Case cases[] = {{"Enter", kVkReturn, ModalResult::OK},
                          {"Esc", kVkEscape, ModalResult::Cancel}};
    for (const Case& c : cases) {
        HeadlessBackend ui;
        ui.OnModal("TDialog", [&](Window& w) {
            int key = c.key;
            w.KeyDown(key, {});
        });
        Dialog dialog;
        EXPECT_EQ(dialog.ShowModal(), c.result) << c.name;
    }
}

TEST(HeadlessBackend, UnexpectedModalWindowFailsWithCaptionAndText) {
    HeadlessBackend ui;
    std::vector<std::string> reported;
    ui.SetFailureReporter([&](const std::string& m) { reported.push_back(m); });
    Dialog dialog;
    EXPECT_EQ(dialog.ShowModal(), ModalResult::Cancel);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "unexpected modal window TDialog \"Wybór\": Wybierz pozycję");
}

TEST(HeadlessBackend, WindowLeftOpenFailsAndRefusedCloseKeepsItOpen) {
    HeadlessBackend ui;
    std::vector<std::string> reported;
    ui.SetFailureReporter([&](const std::string& m) { reported.push_back(m); });
    Dialog dialog;
    dialog.on_close_query = [](Window& w, bool& can) {
        can = w.Get<Edit>("e_Tekst").Text() == "ok";
    };
    ui.OnModal("TDialog", [](Window& w) { w.Get<Button>("b_OK").Click(); });
    EXPECT_EQ(dialog.ShowModal(), ModalResult::Cancel);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "modal window TDialog \"Wybór\" was left open by its handler");
}

TEST(HeadlessBackend, ExitHandlerRefusingKeepsFocusAndShowsTheError) {
    HeadlessBackend ui;
    App().title = "Orvik";
    Dialog dialog;
    auto& other = dialog.Add<Edit>("e_Inny");
    dialog.edit->on_exit = [](Control& c) {
        if (static_cast<Edit&>(c).Text() != "1")
            throw std::runtime_error("Tekst: \"x\" nie jest prawidłową kwotą.");
    };
    ASSERT_TRUE(dialog.edit->SetFocus());
    dialog.edit->SetText("x");
    ui.AnswerBox("Orvik", "nie jest prawidłową kwotą", MsgResult::OK);
    EXPECT_FALSE(other.SetFocus());
    EXPECT_TRUE(dialog.edit->Focused());
    dialog.edit->SetText("1");
    EXPECT_TRUE(other.SetFocus());
    EXPECT_TRUE(other.Focused());
}

TEST(HeadlessBackend, PopupAndRadioMenuItems) {
    HeadlessBackend ui;
    Window window("TMenuTest");
    auto& popup = window.Add<PopupMenu>("PopupMenu1");
    int sent = 0;
    auto& one = popup.Items().Add("m_Send", "Wyślij");
    auto& all = popup.Items().Add("m_SendAll", "Wyślij wszystkie");
    for (MenuItem* item : {&one, &all}) {
        item->radio_item = true;
        item->group_index = 1;
        item->auto_check = true;
    }
    all.on_click = [&](MenuItem&) { ++sent; };
    one.SetChecked(true);
    ui.AnswerPopup("PopupMenu1", "m_SendAll");
    popup.Popup({10, 20});
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(all.Checked());
    EXPECT_FALSE(one.Checked());
    all.enabled = false;
    EXPECT_FALSE(all.Click());
    EXPECT_EQ(sent, 1);
}

TEST(HeadlessBackend, ReleasedWindowIsFreedFromTheQueue) {
    HeadlessBackend ui;
    auto window = std::make_unique<Window>("TReleased");
    window->on_close = [](Window&, CloseAction& a) { a = CloseAction::Free; };
    window->on_release = [&](Window&) { window.reset(); };
    window->Show();
    window->Close();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->Visible());
    ui.ProcessMessages();
    EXPECT_FALSE(window);
}

}  // namespace
}  // namespace qo::platform::ui
