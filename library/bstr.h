#pragma once

#include <string>
#include <string_view>

#include "include/QendroOrvikLib.h"

namespace qo::library {

// The host's strings: BSTRs of the library's own allocator, UTF-16 inside, UTF-8 for us.
QO_BSTR AllocBstr(std::u16string_view text);
QO_BSTR Utf8ToBstr(std::string_view utf8);
// Null reads as the empty text.
std::string BstrToUtf8(const char16_t* value);
// A zero-terminated UTF-16 text without a length prefix.
std::string WideZToUtf8(const char16_t* value);

// An out argument: set to null on entry, then given a new string.
inline void ClearOut(QO_BSTR* out) {
    if (out) *out = nullptr;
}
void SetOut(QO_BSTR* out, std::string_view utf8);

}  // namespace qo::library
