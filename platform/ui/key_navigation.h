#pragma once

#include <optional>

namespace qo::platform::ui {

// The row a navigation key (up, down, home, end, page up, page down) moves to from `current`
// (-1 for none) among `count` rows, kept within them; nothing for any other key.
std::optional<int> NavigationTarget(int key, int current, int count);

}  // namespace qo::platform::ui
