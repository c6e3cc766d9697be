#include "platform/ui/window.h"

#include <algorithm>

#include "platform/ui/app.h"
#include "platform/ui/backend.h"
#include "platform/ui/tree_view.h"

namespace qo::platform::ui {

Window::Window(std::string class_name)
    : class_name_(std::move(class_name)), alive_(std::make_shared<bool>(true)) {
    App().Register(this);
}

Window::~Window() {
    *alive_ = false;
    App().Unregister(this);
}

void Window::Remove(Control& control) {
    std::vector<const Control*> doomed{&control};
    for (std::size_t i = 0; i < doomed.size(); ++i)
        for (const auto& c : controls_)
            if (c->Parent() == doomed[i]) doomed.push_back(c.get());
    if (std::find(doomed.begin(), doomed.end(), active_control_) != doomed.end())
        active_control_ = nullptr;
    std::erase_if(controls_, [&](const std::unique_ptr<Control>& c) {
        return std::find(doomed.begin(), doomed.end(), c.get()) != doomed.end();
    });
}

Control* Window::FindControl(std::string_view control_name) const {
    for (const auto& c : controls_)
        if (c->Name() == control_name) return c.get();
    return nullptr;
}

std::vector<Control*> Window::Controls() const {
    std::vector<Control*> out;
    for (const auto& c : controls_) out.push_back(c.get());
    return out;
}

std::vector<Control*> Window::ChildrenOf(const Control* parent) const {
    std::vector<Control*> out;
    for (const auto& c : controls_)
        if (c->Parent() == parent) out.push_back(c.get());
    return out;
}

void Window::SetVisible(bool visible, bool activate) {
    if (visible == visible_) {
        if (visible && activate) App().SetActiveWindow(this);
        return;
    }
    visible_ = visible;
    if (visible) {
        App().GetBackend().WindowShown(*this, activate);
        if (activate) App().SetActiveWindow(this);
        DoShow();
    } else {
        if (on_hide) on_hide(*this);
        App().GetBackend().WindowHidden(*this);
        if (App().ActiveWindow() == this) App().SetActiveWindow(owner);
    }
}

void Window::DoShow() {
    if (on_show) on_show(*this);
}

void Window::Show() { SetVisible(true, true); }

void Window::ShowNoActivate() { SetVisible(true, false); }

void Window::Hide() { SetVisible(false, false); }

void Window::BringToFront() {
    if (visible_) App().SetActiveWindow(this);
}

ModalResult Window::ShowModal() {
    if (visible_ || modal_) throw std::logic_error("Cannot make a visible window modal");
    Window* previous = App().ActiveWindow();
    auto alive = alive_;
    modal_ = true;
    modal_result_ = ModalResult::None;
    Show();
    ModalResult result = App().GetBackend().RunModal(*this);
    if (!*alive) return result;
    modal_ = false;
    Hide();
    if (previous && std::find(App().Windows().begin(), App().Windows().end(), previous) !=
                        App().Windows().end())
        App().SetActiveWindow(previous);
    return result;
}

bool Window::ModalDone() {
    if (modal_result_ == ModalResult::None) return false;
    CloseAction action = CloseAction::Hide;
    bool can_close = true;
    if (on_close_query) on_close_query(*this, can_close);
    if (!can_close) {
        action = CloseAction::None;
    } else if (on_close) {
        on_close(*this, action);
    }
    if (action == CloseAction::None) {
        modal_result_ = ModalResult::None;
        return false;
    }
    if (action == CloseAction::Free) Release();
    return true;
}

void Window::Close() {
    if (modal_) {
        modal_result_ = ModalResult::Cancel;
        return;
    }
    bool can_close = true;
    if (on_close_query) on_close_query(*this, can_close);
    if (!can_close) return;
    CloseAction action = CloseAction::Hide;
    if (on_close) on_close(*this, action);
    switch (action) {
        case CloseAction::None:
        case CloseAction::Minimize:
            break;
        case CloseAction::Hide:
            Hide();
            break;
        case CloseAction::Free:
            Hide();
            Release();
            break;
    }
}

void Window::Release() {
    if (releasing_) return;
    releasing_ = true;
    std::weak_ptr<bool> alive = alive_;
    App().Dispatch().Post([alive, this] {
        auto a = alive.lock();
        if (a && *a && on_release) on_release(*this);
    });
}

void Window::PostMessage(unsigned msg, std::intptr_t param) {
    std::weak_ptr<bool> alive = alive_;
    App().Dispatch().Post([alive, this, msg, param] {
        auto a = alive.lock();
        if (a && *a && on_message) on_message(*this, msg, param);
    });
}

bool Window::FocusControl(Control* control) {
    if (control == active_control_) return true;
    if (active_control_ && active_control_->on_exit) {
        try {
            active_control_->on_exit(*active_control_);
        } catch (const std::exception& e) {
            App().ShowException(e.what());
            return false;
        }
    }
    active_control_ = control;
    if (control && control->on_enter) control->on_enter(*control);
    return true;
}

Button* Window::DefaultButton() const {
    for (const auto& c : controls_)
        if (auto* b = dynamic_cast<Button*>(c.get()); b && b->default_button) return b;
    return nullptr;
}

Button* Window::CancelButton() const {
    for (const auto& c : controls_)
        if (auto* b = dynamic_cast<Button*>(c.get()); b && b->cancel_button) return b;
    return nullptr;
}

void Window::KeyDown(int& key, ShiftState shift) {
    if (key_preview && on_key_down) on_key_down(*this, key, shift);
    if (key == 0) return;
    if (auto* edit = dynamic_cast<Edit*>(active_control_)) {
        key = edit->KeyDown(key, shift);
    } else if (auto* list = dynamic_cast<ListBox*>(active_control_)) {
        list->KeyDown(key, shift);
    } else if (auto* tree = dynamic_cast<TreeView*>(active_control_)) {
        tree->KeyDown(key, shift);
    }
    if (key == kVkReturn && shift.None()) {
        if (Button* b = DefaultButton(); b && b->Usable()) b->Click();
    } else if (key == kVkEscape && shift.None()) {
        if (Button* b = CancelButton(); b && b->Usable()) b->Click();
    }
}

void Window::KeyPress(char32_t& ch) {
    if (key_preview && on_key_press) on_key_press(*this, ch);
}

std::string WindowTexts(const Window& window) {
    std::string text;
    for (const Control* c : window.Controls()) {
        if (c->caption.empty() || !c->visible) continue;
        if (!dynamic_cast<const Label*>(c) && !dynamic_cast<const Panel*>(c)) continue;
        if (!text.empty()) text += " | ";
        text += c->caption;
    }
    return text;
}

}  // namespace qo::platform::ui
