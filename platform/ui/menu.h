#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/types.h"

namespace qo::platform::ui {

// An item of a main or popup menu; items nest. A separator has the caption "-".
class MenuItem {
public:
    MenuItem(std::string name, std::string caption, MenuItem* parent);

    const std::string& Name() const { return name_; }
    MenuItem* Parent() const { return parent_; }
    MenuItem& Add(std::string name, std::string caption);
    MenuItem& AddSeparator(std::string name);
    const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }
    // Finds an item of this name among the descendants.
    MenuItem* Find(std::string_view name);
    // Finds a visible descendant showing this shortcut.
    MenuItem* FindShortcut(std::string_view text);

    bool Checked() const { return checked_; }
    // Checking a radio item unchecks the other radio items of its group among its siblings.
    void SetChecked(bool checked);
    bool IsSeparator() const { return caption == "-"; }
    // A person choosing the item: only an enabled, visible item does anything.
    bool Click();

    std::string caption;
    std::string shortcut;  // as shown, "Ctrl+C"
    bool enabled = true;
    bool visible = true;
    bool radio_item = false;
    bool auto_check = false;
    int group_index = 0;
    std::function<void(MenuItem&)> on_click;

private:
    std::string name_;
    MenuItem* parent_;
    bool checked_ = false;
    std::vector<std::unique_ptr<MenuItem>> items_;
};

// A key with its modifiers as menus show it ("Ctrl+C", "Ctrl+Num +"); empty for keys that have
// no shortcut text.
std::string ShortcutText(int key, ShiftState shift);

class MainMenu : public Control {
public:
    MainMenu(Window& window, std::string name, Control* parent);
    MenuItem& Items() { return root_; }
    MenuItem* Find(std::string_view item_name) { return root_.Find(item_name); }

private:
    MenuItem root_;
};

class PopupMenu : public Control {
public:
    PopupMenu(Window& window, std::string name, Control* parent);
    MenuItem& Items() { return root_; }
    MenuItem* Find(std::string_view item_name) { return root_.Find(item_name); }
    // Runs `on_popup`, then lets the backend show the menu at that screen point.
    void Popup(Point at);
    // A key going down: the item showing its shortcut is chosen, enabled as `on_popup` leaves
    // it. True when an item took the key.
    bool DoShortcut(int key, ShiftState shift);
    std::function<void(PopupMenu&)> on_popup;

private:
    MenuItem root_;
};

}  // namespace qo::platform::ui
