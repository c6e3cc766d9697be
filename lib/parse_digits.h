#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace qo::lib {

// Reads the whole of `text` as a decimal number of digits only (no sign, no blanks); false for
// anything else or a value `T` cannot hold.
template <typename T>
bool ParseDigits(std::string_view text, T& value) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace qo::lib
