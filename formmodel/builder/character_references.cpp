/*
 * Walks the XML once from left to right, copying it to a new string and replacing the references
 * that may become plain characters. On the way it tracks whether it stands inside a tag and inside
 * which quote, since that decides what may appear bare. ReadReference parses one reference;
 * FollowingReference tells whether decoding an ampersand would uncover another, so twice-escaped
 * text loses just one level.
 */
#include "formmodel/builder/character_references.h"

#include <cstdint>
#include <optional>

#include "platform/codepage.h"

namespace qo::formmodel {

namespace {

// The reference starting at `at` ("&" ... ";" within the next 12 characters): its length
// and the character it stands for.
std::optional<std::pair<std::size_t, char32_t>> ReadReference(std::string_view xml,
                                                              std::size_t at) {
    const std::size_t semi = xml.find(';', at + 1);
    if (semi == std::string_view::npos || semi - at > 12) return std::nullopt;
    const std::string_view name = xml.substr(at + 1, semi - at - 1);
    const std::size_t length = semi - at + 1;
    if (name == "quot") return std::make_pair(length, U'"');
    if (name == "apos") return std::make_pair(length, U'\'');
    if (name == "amp") return std::make_pair(length, U'&');
    if (name == "lt") return std::make_pair(length, U'<');
    if (name == "gt") return std::make_pair(length, U'>');
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        // Testing after each digit keeps value at or below 0x10FFFF before the next multiplication
        // by 16, so it cannot overflow 32 bits.
        if (value > 0x10FFFF) return std::nullopt;
    }
    // These are the characters XML 1.0 allows; a reference to another control character or to a
    // surrogate, such as "&#0;", stays in the text as written.
    const bool valid = value == 0x9 || value == 0xA || value == 0xD ||
                       (value >= 0x20 && value <= 0xD7FF) || (value >= 0xE000 && value <= 0xFFFD) ||
                       value >= 0x10000;
    if (!valid) return std::nullopt;
    return std::make_pair(length, static_cast<char32_t>(value));
}

// The reference that the text at `pos` makes when an ampersand is put before it.
std::optional<std::pair<std::size_t, char32_t>> FollowingReference(std::string_view xml,
                                                                   std::size_t pos) {
    // Thirteen characters are enough, as a reference has at most 12 after its ampersand. The added
    // ampersand comes off the length again: "lt; x" gives 4 for the probe and 3 for the caller.
    const std::string probe = "&" + std::string(xml.substr(pos, 13));
    auto ref = ReadReference(probe, 0);
    if (ref) --ref->first;
    return ref;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view Xml) {
    std::string out;
    out.reserve(Xml.size());
    bool inTag = false;
    char quote = 0;
    for (std::size_t i = 0; i < Xml.size();) {
        const char c = Xml[i];
        if (c != '&') {
            if (inTag) {
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    inTag = false;
                }
            } else if (c == '<') {
                inTag = true;
            }
            out.push_back(c);
            ++i;
            continue;
        }
        const auto ref = ReadReference(Xml, i);
        bool decode = ref.has_value();
        if (decode) {
            const char32_t ch = ref->second;
            if (ch == U'<') decode = false;
            // "&amp;" decodes only where a reference follows, which then stays one.
            if (ch == U'&') decode = FollowingReference(Xml, i + ref->first).has_value();
            if (ch == U'"' && quote == '"') decode = false;
            if (ch == U'\'' && quote == '\'') decode = false;
        }
        if (!decode) {
            out.push_back(c);
            ++i;
            continue;
        }
        i += ref->first;
        // Decoded characters bypass inTag and quote, so a decoded ">" is not taken for the end of
        // a tag.
        if (ref->second != U'&') {
            platform::AppendUtf8(out, ref->second);
            continue;
        }
        // The reference that follows stays one, but for a quote in text.
        const auto next = FollowingReference(Xml, i);
        // next has a value here, because the same test at the same position allowed the decoding.
        // "&amp;lt;" becomes "&lt;", and i then moves past both parts so that the result is not
        // decoded a second time.
        if (next->second == U'"' && quote != '"') {
            out.push_back('"');
        } else {
            out.push_back('&');
            out.append(Xml.substr(i, next->first));
        }
        i += next->first;
    }
    return out;
}

}  // namespace qo::formmodel
