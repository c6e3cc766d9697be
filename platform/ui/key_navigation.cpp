#include "platform/ui/key_navigation.h"

#include <algorithm>

#include "platform/ui/types.h"

namespace qo::platform::ui {

std::optional<int> NavigationTarget(int key, int current, int count) {
    constexpr int kPage = 10;
    const int last = count - 1;
    switch (key) {
        case kVkUp:
            return std::max(current - 1, 0);
        case kVkDown:
            return std::min(current + 1, last);
        case kVkHome:
            return 0;
        case kVkEnd:
            return last;
        case kVkPrior:
            return std::max(current - kPage, 0);
        case kVkNext:
            return std::min(current + kPage, last);
        default:
            return std::nullopt;
    }
}

}  // namespace qo::platform::ui
