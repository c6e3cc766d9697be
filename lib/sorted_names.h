#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/text_case.h"

namespace qo::lib {

// Binary search over `count` entries ordered by name without regard to case (AnsiCompareText);
// `name_at(i)` gives the i-th name. Returns the name's index, or where it belongs; `found` tells
// which.
template <class NameAt>
int LocateName(int count, const NameAt& name_at, std::string_view name, bool& found) {
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = platform::AnsiCompareText(name_at(mid), name);
        if (c == 0) {
            found = true;
            return mid;
        }
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    found = false;
    return low;
}

// Throws std::out_of_range with the list's own message for an index outside [0, count).
inline void CheckListIndex(int index, int count) {
    if (index < 0 || index >= count)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace qo::lib
