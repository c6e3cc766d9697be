/*
 * Turns HTML into plain text in one left-to-right pass. Each step consumes a tag, a character
 * reference or a single byte: tags vanish or become a newline, known references are decoded and
 * appended as UTF-8, and other bytes are copied unchanged, except carriage returns, which are
 * dropped.
 */
#include "tools/qohost/report_text.h"

#include "tools/qohost/utf16.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace qo::tools {
namespace {

// The character a reference such as "amp" or "#322" stands for; false when it is none we know.
bool Reference(std::string_view name, std::uint32_t& cp) {
    struct Named {
        std::string_view name;
        std::uint32_t cp;
    };
    static constexpr Named kNamed[] = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                                       {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
    for (const Named& n : kNamed)
        if (n.name == name) return cp = n.cp, true;
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    // from_chars succeeds even when it stops early, so the end check is what rejects "#12x";
    // "#322" passes with cp 322.
    return ec == std::errc() && end == digits.data() + digits.size() && cp > 0 && cp <= 0x10FFFF;
}

// "<br>" ends a line, and so does the start of a paragraph, block or table row.
bool IsLineBreakTag(std::string_view tag) {
    // Only br breaks a line when closing, so "<p>a</p>" gives one newline, not two.
    const bool closing = !tag.empty() && tag[0] == '/';
    std::string name;
    // Stops at the first non-letter, so "br/" and "p class=x" still yield "br" and "p".
    for (std::size_t i = closing ? 1 : 0;
         i < tag.size() && std::isalpha(static_cast<unsigned char>(tag[i])); ++i)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
    return name == "br" ||
           (!closing && (name == "p" || name == "div" || name == "tr" || name == "li"));
}

}  // namespace

std::string ReportAsText(std::string_view html) {
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t close = html.find('>', i);
            // Without a closing '>' the rest of the input is dropped.
            if (close == std::string_view::npos) break;
            const std::string_view tag = html.substr(i + 1, close - i - 1);
            if (IsLineBreakTag(tag)) out += '\n';
            i = close + 1;
            continue;
        }
        if (c == '&') {
            const std::size_t semicolon = html.find(';', i);
            std::uint32_t cp = 0;
            // At most nine characters may stand between '&' and ';', enough for "#x10FFFF".
            // Otherwise the '&' falls through and is copied as ordinary text.
            if (semicolon != std::string_view::npos && semicolon - i <= 10 &&
                Reference(html.substr(i + 1, semicolon - i - 1), cp)) {
                AppendUtf8(out, cp);
                i = semicolon + 1;
                continue;
            }
        }
        if (c != '\r') out += c;
        ++i;
    }
    return out;
}

}  // namespace qo::tools
