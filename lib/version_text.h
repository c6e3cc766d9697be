#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qo::lib {

// Version texts "V_" followed by up to four numbers separated by "." ("V_1.2.0.3").
using VersionParts = std::array<std::uint16_t, 4>;

// Each number is kept modulo 65536, missing parts are 0, anything after the fourth part is
// ignored. No value without the "V_" prefix or with a part that is no decimal number.
std::optional<VersionParts> ParseVersion(std::string_view text);

// -1, 0 or 1 as `a` is lower than, equal to or higher than `b`; -2 when either cannot be parsed.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace qo::lib
