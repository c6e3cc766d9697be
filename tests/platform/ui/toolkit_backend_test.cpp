#include "platform/ui/toolkit_backend.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/html_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/fake_toolkit.h"

namespace qo::platform::ui {
namespace {

struct Form : Window {
    Form() : Window("TForm1") {
        caption = "Dane";
        client_width = 200;
        client_height = 100;
        name = &Add<Edit>("e_Nazwa");
        name->left = 10;
        name->top = 10;
        name->width = 100;
        agree = &Add<CheckBox>("c_Zgoda");
        agree->caption = "&Zgoda";
        ok = &Add<Button>("b_OK");
        ok->caption = "&Zapisz";
        ok->modal_result = ModalResult::OK;
    }
    Edit* name;
    CheckBox* agree;
    Button* ok;
};

struct BridgeTest : ::testing::Test {
    BridgeTest() {
        auto owned = std::make_unique<FakeToolkit>();
        toolkit = owned.get();
        backend = std::make_unique<ToolkitBackend>(std::move(owned));
    }
    FakeToolkit* toolkit;
    std::unique_ptr<ToolkitBackend> backend;
};

TEST_F(BridgeTest, WhatThePersonDoesReachesTheModel) {
    Form form;
    int changes = 0;
    int clicks = 0;
    form.name->on_change = [&](Edit&) { ++changes; };
    form.agree->on_click = [&](CheckBox&) { ++clicks; };
    toolkit->steps.push_back([&](FakeToolkit& t) {
        // Shown scaled by the font, with the access keys in the toolkit's notation.
        const WidgetState& edit = t.states.at(t.Widget(""));
        EXPECT_EQ(edit.rect, (Rect{15, 15, 165, 47}));
        EXPECT_EQ(t.windows.at(t.Newest()).width, 300);
        EXPECT_TRUE(t.windows.at(t.Newest()).modal);
        t.events->TextEdited(t.Widget(""), "Kowalski");
        t.events->Toggled(t.Widget("_Zgoda"), true);
    });
    toolkit->steps.push_back([](FakeToolkit& t) { t.events->Clicked(t.Widget("_Zapisz")); });
    EXPECT_EQ(form.ShowModal(), ModalResult::OK);
    EXPECT_EQ(form.name->Text(), "Kowalski");
    EXPECT_TRUE(form.agree->Checked());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(toolkit->steps.empty());
}

TEST_F(BridgeTest, RefusedExitKeepsTheFocusAndCancelsTheClick) {
    Form form;
    form.name->on_exit = [](Control&) {
        throw std::runtime_error("Tekst: \"x\" nie jest prawidłową kwotą.");
    };
    toolkit->steps.push_back([&](FakeToolkit& t) {
        t.events->FocusEntered(t.Widget(""));
        // The click moves the focus first; the refusal shows its box, answered here.
        t.steps.push_front([](FakeToolkit& box) { box.events->Clicked(box.Widget("OK")); });
        t.events->Clicked(t.Widget("_Zapisz"));
    });
    toolkit->steps.push_back([](FakeToolkit& t) { t.events->CloseRequested(t.Newest()); });
    EXPECT_EQ(form.ShowModal(), ModalResult::Cancel);
    EXPECT_EQ(form.ActiveControl(), form.name);
}

TEST_F(BridgeTest, LinksGoThroughTheWindowsOwnRouting) {
    Form form;
    HtmlView& view = form.Add<HtmlView>("HTMLViewer1");
    view.LoadFromString("<a href=\"pomoc.html\">Pomoc</a> <a href=\"https://example.org/\">x</a>");
    std::vector<std::string> routed;
    view.on_hot_spot_click = [&](HtmlView&, const std::string& url, const std::string&,
                                 bool& handled) {
        routed.push_back(url);
        handled = url == "pomoc.html";
    };
    int loads = 0;
    view.on_stream_request = [&](HtmlView&, const std::string&) {
        ++loads;
        return std::optional<std::string>("<p>strona</p>");
    };
    toolkit->steps.push_back([&](FakeToolkit& t) {
        const int page = t.Widget(view.Html());
        t.events->LinkClicked(page, "pomoc.html");
        t.events->LinkClicked(page, "https://example.org/");
        t.events->CloseRequested(t.Newest());
    });
    EXPECT_EQ(form.ShowModal(), ModalResult::Cancel);
    EXPECT_EQ(routed, (std::vector<std::string>{"pomoc.html", "https://example.org/"}));
    // An unhandled remote link is never loaded by the view itself.
    EXPECT_EQ(loads, 0);
}

TEST_F(BridgeTest, MessageBoxAnswersAndClosing) {
    struct Case {
        const char* name;
        MsgButtons buttons;
        const char* press;  // empty: closed with the close box
        MsgResult result;
    };
    const Case cases[] = {
        {"yes", MsgButtons::YesNoCancel, "_Tak", MsgResult::Yes},
        {"no", MsgButtons::YesNo, "_Nie", MsgResult::No},
        {"closed with cancel", MsgButtons::OKCancel, "", MsgResult::Cancel},
        {"closed without cancel", MsgButtons::YesNo, "", MsgResult::Yes},
    };
    for (const Case& c : cases) {
        toolkit->steps.push_back([&](FakeToolkit& t) {
            EXPECT_EQ(t.windows.at(t.Newest()).title, "UWAGA!") << c.name;
            EXPECT_NO_THROW(t.Widget("Czy zapisać zmiany?")) << c.name;
            if (*c.press)
                t.events->Clicked(t.Widget(c.press));
            else
                t.events->CloseRequested(t.Newest());
        });
        MessageBoxRequest request;
        request.caption = "UWAGA!";
        request.text = "Czy zapisać zmiany?";
        request.buttons = c.buttons;
        EXPECT_EQ(MessageBox(request), c.result) << c.name;
    }
}

}  // namespace
}  // namespace qo::platform::ui
