#pragma once

#include <string>
#include <string_view>

namespace qo::platform {

// Delphi's Trim, TrimLeft and TrimRight: every byte up to ' ' (blanks, line breaks and the
// other control characters) goes from both ends, from the start or from the end. Bytes of
// multi-byte UTF-8 characters are never removed.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// Trim without a copy: the view of what Trim keeps.
std::string_view TrimView(std::string_view text);

}  // namespace qo::platform
