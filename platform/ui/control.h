#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/types.h"

namespace qo::platform::ui {

class Window;

// A named control of a window. Controls are owned by their window and nested through `parent`
// (panels, group boxes, pages); plain properties are public fields, behaviour goes through methods.
class Control {
public:
    Control(Window& window, std::string name, Control* parent);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    Window& OwnerWindow() const { return window_; }
    Control* Parent() const { return parent_; }

    // Visible with every parent visible.
    bool Showing() const;
    // Enabled with every parent enabled.
    bool EnabledChain() const;
    // What a person could act on: showing and enabled.
    bool Usable() const { return Showing() && EnabledChain(); }
    virtual bool CanFocus() const { return Usable(); }
    bool Focused() const;
    // Moves the focus here; false when the focused control refused to let go.
    bool SetFocus();

    std::string caption;
    std::string hint;
    bool visible = true;
    bool enabled = true;
    bool tab_stop = true;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    Align align = Align::None;
    Color color = kClDefault;
    Color font_color = kClWindowText;
    bool bold = false;
    std::string font_name;
    int font_size = 0;

    std::function<void(Control&)> on_enter;
    // Runs when the focus leaves; throwing refuses the move, keeps the focus here and shows the
    // error's text as the framework shows an exception.
    std::function<void(Control&)> on_exit;

private:
    Window& window_;
    std::string name_;
    Control* parent_;
};

class Label : public Control {
public:
    using Control::Control;
    // Name of the control that the access key focuses.
    std::string focus_control;
};

class Panel : public Control {
public:
    using Control::Control;
    bool auto_size = false;
};

class GroupBox : public Control {
public:
    using Control::Control;
};

class Splitter : public Control {
public:
    using Control::Control;
};

class Edit : public Control {
public:
    using Control::Control;

    const std::string& Text() const { return text_; }
    // Sets the text and fires `on_change` when it differs.
    void SetText(std::string_view text);
    // Sets the text without the change event.
    void SetTextSilently(std::string_view text) { text_ = text; }

    // Types text as a person would: each character passes `on_key_press` (which may change or
    // swallow it by setting 0) and replaces the selection; `on_change` fires per character.
    void Type(std::string_view text);
    // A key going down: `on_key_down` may swallow it by setting the key to 0. Returns the key left.
    int KeyDown(int key, ShiftState shift = {});

    void SelectAll();
    std::string SelText() const;

    bool read_only = false;
    // Shown masked (a passphrase or PIN): the text is the model's, the screen shows dots.
    bool masked = false;
    int max_length = 0;
    int sel_start = 0;  // in bytes of the UTF-8 text
    int sel_length = 0;

    std::function<void(Edit&)> on_change;
    std::function<void(Edit&, int& key, ShiftState)> on_key_down;
    std::function<void(Edit&, char32_t& ch)> on_key_press;

private:
    std::string text_;
};

class Memo : public Edit {
public:
    using Edit::Edit;
    bool word_wrap = true;
    bool scroll_vertical = false;
    bool scroll_horizontal = false;
};

class CheckBox : public Control {
public:
    using Control::Control;
    bool Checked() const { return checked_; }
    // Changing the state fires `on_click`, as the framework does.
    void SetChecked(bool checked);
    void Click() { SetChecked(!checked_); }
    std::function<void(CheckBox&)> on_click;

private:
    bool checked_ = false;
};

class Button : public Control {
public:
    using Control::Control;
    // Sets the window's modal result to `modal_result` (when not None), then runs `on_click`.
    virtual void Click();
    bool default_button = false;
    bool cancel_button = false;
    ModalResult modal_result = ModalResult::None;
    std::function<void(Button&)> on_click;
};

class SpeedButton : public Button {
public:
    using Button::Button;
    bool flat = true;
    int group_index = 0;
    bool down = false;
};

struct ListItem {
    std::string text;
    std::intptr_t data = 0;
};

// The framework's BeginUpdate/EndUpdate pairing: a count of open updates that never goes below 0.
class UpdateCounter {
public:
    void BeginUpdate() { ++update_count_; }
    void EndUpdate() {
        if (update_count_ > 0) --update_count_;
    }
    int UpdateCount() const { return update_count_; }

private:
    int update_count_ = 0;
};

class ListBox : public Control, public UpdateCounter {
public:
    using Control::Control;
    const std::vector<ListItem>& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    int Add(std::string text, std::intptr_t data = 0);
    void Clear();
    int ItemIndex() const { return item_index_; }
    void SetItemIndex(int index);
    // A person selecting a row: the row becomes current and `on_click` fires.
    void Select(int index);
    void DblClick();
    // `on_key_down` first (it may swallow the key by setting 0); then the navigation keys move
    // the current row.
    void KeyDown(int& key, ShiftState shift = {});

    int item_height = 13;
    std::function<void(ListBox&)> on_click;
    std::function<void(ListBox&)> on_dbl_click;
    std::function<void(ListBox&, int& key, ShiftState)> on_key_down;

private:
    std::vector<ListItem> items_;
    int item_index_ = -1;
};

}  // namespace qo::platform::ui
