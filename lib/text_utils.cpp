#include "lib/text_utils.h"

#include <algorithm>

#include "platform/codepage.h"

namespace qo::lib {

bool HexToInt64(std::string_view text, std::int64_t& value) {
    std::uint64_t result = 0;
    bool allDigits = true;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else {
            allDigits = false;
            continue;
        }
        result = (result << 4) | static_cast<std::uint64_t>(digit);
    }
    value = static_cast<std::int64_t>(result);
    return allDigits;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string GetNamePart(std::string_view text) {
    return std::string(text.substr(0, text.find('=')));
}

std::string NameOf(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(0, eq));
}

std::string GetValuePart(std::string_view text) {
    const std::size_t eq = text.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(text.substr(eq + 1));
}

std::string PAnsiCharToString(const char* text) {
    return text == nullptr ? std::string() : platform::Cp1250ToUtf8(text);
}

std::string UrlWithoutBookmark(std::string_view url) {
    const std::size_t hash = url.find('#');
    if (hash == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, std::min(hash, url.find('?'))));
}

std::string UrlBookmark(std::string_view url) {
    const std::size_t hash = url.find('#');
    if (hash == std::string_view::npos || url.find('?') < hash) return {};
    const std::string_view rest = url.substr(hash + 1);
    return std::string(rest.substr(0, rest.find('?')));
}

}  // namespace qo::lib
