#include "platform/ui/control.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {

Control::Control(Window& window, std::string name, Control* parent)
    : window_(window), name_(std::move(name)), parent_(parent) {}

bool Control::Showing() const { return visible && (!parent_ || parent_->Showing()); }

bool Control::EnabledChain() const {
    return enabled && (parent_ ? parent_->EnabledChain() : window_.enabled);
}

bool Control::Focused() const { return window_.ActiveControl() == this; }

bool Control::SetFocus() { return CanFocus() && window_.FocusControl(this); }

void Edit::SetText(std::string_view text) {
    if (text == text_) return;
    text_ = text;
    sel_start = static_cast<int>(text_.size());
    sel_length = 0;
    if (on_change) on_change(*this);
}

void Edit::Type(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t ch = NextUtf8CodePoint(text, pos);
        if (on_key_press) on_key_press(*this, ch);
        if (ch == 0 || read_only) continue;
        const auto start =
            static_cast<std::size_t>(std::clamp(sel_start, 0, static_cast<int>(text_.size())));
        auto length = static_cast<std::size_t>(std::max(sel_length, 0));
        length = std::min(length, text_.size() - start);
        std::string insert;
        std::size_t erase_from = start;
        if (ch == static_cast<char32_t>(kVkBack)) {
            if (length == 0 && start > 0) {
                erase_from = start - 1;
                while (erase_from > 0 &&
                       (static_cast<unsigned char>(text_[erase_from]) & 0xC0) == 0x80)
                    --erase_from;
                length = start - erase_from;
            }
        } else {
            AppendUtf8(insert, ch);
        }
        text_.replace(erase_from, length, insert);
        sel_start = static_cast<int>(erase_from + insert.size());
        sel_length = 0;
        if (on_change) on_change(*this);
    }
}

int Edit::KeyDown(int key, ShiftState shift) {
    if (on_key_down) on_key_down(*this, key, shift);
    return key;
}

void Edit::SelectAll() {
    sel_start = 0;
    sel_length = static_cast<int>(text_.size());
}

std::string Edit::SelText() const {
    const auto start =
        static_cast<std::size_t>(std::clamp(sel_start, 0, static_cast<int>(text_.size())));
    return text_.substr(start, static_cast<std::size_t>(std::max(sel_length, 0)));
}

void CheckBox::SetChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    if (on_click) on_click(*this);
}

void Button::Click() {
    if (modal_result != ModalResult::None) OwnerWindow().SetModalResult(modal_result);
    if (on_click) on_click(*this);
}

int ListBox::Add(std::string text, std::intptr_t data) {
    items_.push_back({std::move(text), data});
    return Count() - 1;
}

void ListBox::Clear() {
    items_.clear();
    item_index_ = -1;
}

void ListBox::SetItemIndex(int index) { item_index_ = std::clamp(index, -1, Count() - 1); }

void ListBox::Select(int index) {
    SetItemIndex(index);
    if (on_click) on_click(*this);
}

void ListBox::DblClick() {
    if (on_dbl_click) on_dbl_click(*this);
}

void ListBox::KeyDown(int& key, ShiftState shift) {
    if (on_key_down) on_key_down(*this, key, shift);
    if (Count() == 0) return;
    const std::optional<int> target = NavigationTarget(key, item_index_, Count());
    if (target && *target != item_index_) Select(*target);
}

}  // namespace qo::platform::ui
