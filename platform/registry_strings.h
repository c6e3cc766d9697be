#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qo::platform {

// REG_SZ data: UTF-16LE with its terminating NUL.
std::vector<std::uint8_t> RegSzBytes(std::string_view utf8);
// UTF-8 text of REG_SZ data, cut at the first NUL; an odd last byte is ignored.
std::string RegSzText(const std::uint8_t* data, std::size_t size);
inline std::string RegSzText(const std::vector<std::uint8_t>& data) {
    return RegSzText(data.data(), data.size());
}

}  // namespace qo::platform
