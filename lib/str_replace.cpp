#include "lib/str_replace.h"

#include "platform/codepage.h"

namespace qo::lib {

std::string StrReplace(std::string_view text, std::string_view oldPattern,
                       std::string_view newPattern) {
    if (oldPattern.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    if (platform::Utf8Length(oldPattern) == 1) {
        for (std::size_t pos = 0; pos < text.size();) {
            if (text.substr(pos, oldPattern.size()) == oldPattern) {
                out += newPattern;
                pos += oldPattern.size();
            } else {
                out.push_back(text[pos++]);
            }
        }
        return out;
    }
    // Byte-wise matching equals character-wise matching for well-formed UTF-8: a break inside a
    // multi-byte character copies its remaining bytes, none of which can start the pattern.
    std::size_t matched = 0;  // bytes of the pending match
    for (const char c : text) {
        if (matched == 0) {
            if (c == oldPattern[0])
                matched = 1;
            else
                out.push_back(c);
        } else if (c == oldPattern[matched]) {
            if (++matched == oldPattern.size()) {
                out += newPattern;
                matched = 0;
            }
        } else {
            out += oldPattern.substr(0, matched);
            out.push_back(c);
            matched = 0;
        }
    }
    out += oldPattern.substr(0, matched);
    return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos;
         start = at + from.size()) {
        out.append(text.substr(start, at - start));
        out.append(to);
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace qo::lib
