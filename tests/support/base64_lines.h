#pragma once

#include <string>
#include <string_view>

#include "lib/packed_string.h"

namespace qo::test {

// The bytes of Base64 text written in lines (the library's decoder takes no line breaks).
inline std::string DecodeBase64Lines(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') plain += c;
    return lib::Base64Decode(plain);
}

}  // namespace qo::test
