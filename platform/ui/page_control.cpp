#include "platform/ui/page_control.h"

#include <algorithm>

namespace qo::platform::ui {

void PageControl::AddPage(TabSheet& page) {
    pages_.push_back(&page);
    page.visible = active_ == nullptr;
    if (!active_) active_ = &page;
}

void PageControl::SetActivePage(TabSheet* page) {
    if (page == active_) return;
    active_ = page;
    for (TabSheet* p : pages_) p->visible = p == page;
    if (on_change) on_change(*this);
}

int PageControl::ActivePageIndex() const {
    auto it = std::find(pages_.begin(), pages_.end(), active_);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void TabControl::SetTabIndex(int index) {
    index = std::clamp(index, -1, static_cast<int>(tabs.size()) - 1);
    if (index == tab_index_) return;
    tab_index_ = index;
    if (on_change) on_change(*this);
}

}  // namespace qo::platform::ui
