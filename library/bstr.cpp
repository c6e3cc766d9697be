#include "library/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/codepage.h"

extern "C" {

__attribute__((visibility("default"))) QO_BSTR qo_SysAllocStringLen(const char16_t* Text,
                                                                    uint32_t Len) {
    if (Len > (std::numeric_limits<uint32_t>::max() - 6) / 2) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(Len) * 2;
    auto* block = static_cast<unsigned char*>(std::malloc(4 + bytes + 2));
    if (!block) return nullptr;
    const auto prefix = static_cast<uint32_t>(bytes);
    std::memcpy(block, &prefix, 4);
    auto* chars = reinterpret_cast<char16_t*>(block + 4);
    if (Text)
        std::memcpy(chars, Text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[Len] = u'\0';
    return chars;
}

__attribute__((visibility("default"))) void qo_SysFreeString(QO_BSTR Value) {
    if (Value) std::free(reinterpret_cast<unsigned char*>(Value) - 4);
}

__attribute__((visibility("default"))) uint32_t qo_SysStringLen(QO_BSTR Value) {
    if (!Value) return 0;
    uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<unsigned char*>(Value) - 4, 4);
    return prefix / 2;
}
}

namespace qo::library {

QO_BSTR AllocBstr(std::u16string_view text) {
    return qo_SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

QO_BSTR Utf8ToBstr(std::string_view utf8) { return AllocBstr(platform::Utf8ToUtf16(utf8)); }

std::string BstrToUtf8(const char16_t* value) {
    if (!value) return {};
    return platform::Utf16ToUtf8(
        std::u16string_view(value, qo_SysStringLen(const_cast<char16_t*>(value))));
}

std::string WideZToUtf8(const char16_t* value) {
    if (!value) return {};
    return platform::Utf16ToUtf8(std::u16string_view(value));
}

void SetOut(QO_BSTR* out, std::string_view utf8) {
    if (!out) return;
    // The empty text is the null string.
    if (utf8.empty()) {
        qo_SysFreeString(*out);
        *out = nullptr;
        return;
    }
    QO_BSTR fresh = Utf8ToBstr(utf8);
    qo_SysFreeString(*out);
    *out = fresh;
}

}  // namespace qo::library
