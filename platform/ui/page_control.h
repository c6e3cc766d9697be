#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace qo::platform::ui {

// A page of a page control; controls on it name it as their parent.
class TabSheet : public Control {
public:
    using Control::Control;
    bool tab_visible = true;
};

class PageControl : public Control {
public:
    using Control::Control;

    // Pages are created on the window with this control as their parent, then registered here.
    void AddPage(TabSheet& page);
    const std::vector<TabSheet*>& Pages() const { return pages_; }
    TabSheet* ActivePage() const { return active_; }
    // Shows the page (the others hidden) and fires `on_change` when it changed.
    void SetActivePage(TabSheet* page);
    int ActivePageIndex() const;

    std::function<void(PageControl&)> on_change;

private:
    std::vector<TabSheet*> pages_;
    TabSheet* active_ = nullptr;
};

// A row of tabs over one area (no pages of its own).
class TabControl : public Control {
public:
    using Control::Control;
    std::vector<std::string> tabs;
    int TabIndex() const { return tab_index_; }
    void SetTabIndex(int index);
    std::function<void(TabControl&)> on_change;

private:
    int tab_index_ = -1;
};

}  // namespace qo::platform::ui
