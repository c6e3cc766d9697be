#include "platform/ui/menu.h"

#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::platform::ui {

MenuItem::MenuItem(std::string name, std::string item_caption, MenuItem* parent)
    : caption(std::move(item_caption)), name_(std::move(name)), parent_(parent) {}

MenuItem& MenuItem::Add(std::string name, std::string item_caption) {
    items_.push_back(std::make_unique<MenuItem>(std::move(name), std::move(item_caption), this));
    return *items_.back();
}

MenuItem& MenuItem::AddSeparator(std::string name) { return Add(std::move(name), "-"); }

MenuItem* MenuItem::Find(std::string_view item_name) {
    for (auto& item : items_) {
        if (item->Name() == item_name) return item.get();
        if (MenuItem* found = item->Find(item_name)) return found;
    }
    return nullptr;
}

MenuItem* MenuItem::FindShortcut(std::string_view text) {
    for (auto& item : items_) {
        if (!item->visible) continue;
        if (item->shortcut == text) return item.get();
        if (MenuItem* found = item->FindShortcut(text)) return found;
    }
    return nullptr;
}

void MenuItem::SetChecked(bool checked) {
    checked_ = checked;
    if (!checked || !radio_item || !parent_) return;
    for (auto& sibling : parent_->items_)
        if (sibling.get() != this && sibling->radio_item && sibling->group_index == group_index)
            sibling->checked_ = false;
}

bool MenuItem::Click() {
    if (!enabled || !visible || IsSeparator()) return false;
    if (auto_check) SetChecked(radio_item ? true : !checked_);
    if (on_click) on_click(*this);
    return true;
}

std::string ShortcutText(int key, ShiftState shift) {
    std::string name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = static_cast<char>(key);
    else if (key == kVkAdd)
        name = "Num +";
    else if (key == kVkSubtract)
        name = "Num -";
    else
        return "";
    std::string text;
    if (shift.shift) text += "Shift+";
    if (shift.ctrl) text += "Ctrl+";
    if (shift.alt) text += "Alt+";
    return text + name;
}

MainMenu::MainMenu(Window& window, std::string name, Control* parent)
    : Control(window, std::move(name), parent), root_("", "", nullptr) {}

PopupMenu::PopupMenu(Window& window, std::string name, Control* parent)
    : Control(window, std::move(name), parent), root_("", "", nullptr) {
    visible = false;
}

void PopupMenu::Popup(Point at) {
    if (on_popup) on_popup(*this);
    App().GetBackend().ShowPopupMenu(*this, at);
}

bool PopupMenu::DoShortcut(int key, ShiftState shift) {
    const std::string text = ShortcutText(key, shift);
    if (text.empty()) return false;
    if (on_popup) on_popup(*this);
    MenuItem* item = root_.FindShortcut(text);
    return item && item->Click();
}

}  // namespace qo::platform::ui
