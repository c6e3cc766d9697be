#include "platform/registry_strings.h"

#include "platform/codepage.h"

namespace qo::platform {

std::vector<std::uint8_t> RegSzBytes(std::string_view s) {
    const std::u16string wide = Utf8ToUtf16(s);
    std::vector<std::uint8_t> out;
    out.reserve(wide.size() * 2 + 2);
    for (char16_t u : wide) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::string RegSzText(const std::uint8_t* data, std::size_t size) {
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u == 0) break;
        wide += u;
    }
    return Utf16ToUtf8(wide);
}

}  // namespace qo::platform
