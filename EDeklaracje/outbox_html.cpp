#include "EDeklaracje/outbox_html.h"

#include <cstdint>
#include <optional>

#include "platform/codepage.h"

namespace qo::edeklaracje {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The character of a numeric reference "&#N;" or "&#xH;" at `pos`, moving `pos` past it.
std::optional<char32_t> NumericReference(std::string_view Text, std::size_t& pos) {
    std::size_t i = pos + 2;
    if (i > Text.size() || Text.compare(pos, 2, "&#") != 0) return std::nullopt;
    const bool hex = i < Text.size() && (Text[i] == 'x' || Text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    while (i < Text.size() && (hex ? IsHexDigit(Text[i]) : IsDigit(Text[i]))) {
        if (i - digits >= 7) return std::nullopt;
        const char c = Text[i];
        const std::uint32_t d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * (hex ? 16 : 10) + d;
        ++i;
    }
    if (i == digits || i >= Text.size() || Text[i] != ';') return std::nullopt;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    pos = i + 1;
    return static_cast<char32_t>(value);
}

void AppendEscaped(std::string& out, char32_t ch) {
    if (ch == '<')
        out += "&lt;";
    else if (ch == '>')
        out += "&gt;";
    else
        platform::AppendUtf8(out, ch);
}

bool IsReferenceChar(char32_t ch) {
    return ch == '#' || ch == '&' || ch == ';' || (ch >= '0' && ch <= '9') ||
           (ch >= 'A' && ch <= 'Z') || ch >= 0xA0;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::string EscapeHTML(std::string_view Text) {
    std::string out;
    std::size_t i = 0;
    while (i < Text.size()) {
        const char c = Text[i];
        if (IsLineBreak(c)) {
            out += "<br>";
            ++i;
            if (i < Text.size() && IsLineBreak(Text[i]) && Text[i] != c) ++i;
        } else if (c == ' ' && i + 1 < Text.size() && Text[i + 1] == ' ') {
            for (; i < Text.size() && Text[i] == ' '; ++i) out += "&nbsp;";
        } else if (c == '&') {
            std::size_t next = i;
            if (const auto ch = NumericReference(Text, next)) {
                AppendEscaped(out, *ch);
                i = next;
            } else {
                out += c;
                ++i;
            }
        } else {
            if (c == '<' || c == '>')
                AppendEscaped(out, static_cast<char32_t>(c));
            else
                out += c;
            ++i;
        }
    }
    return out;
}

std::string BreakLongLines(std::string_view Text, std::size_t After, std::size_t Limit) {
    std::string out;
    std::size_t column = 0;
    bool lastIsReference = false;
    std::size_t pos = 0;
    while (pos < Text.size()) {
        if (IsLineBreak(Text[pos])) {
            out += Text[pos++];
            column = 0;
            continue;
        }
        const std::size_t start = pos;
        const char32_t ch = platform::NextUtf8CodePoint(Text, pos);
        const bool reference = IsReferenceChar(ch);
        if (column >= After && !(column < Limit && lastIsReference && reference)) {
            out += '\n';
            column = 0;
        }
        out.append(Text.substr(start, pos - start));
        ++column;
        lastIsReference = reference;
    }
    return out;
}

}  // namespace qo::edeklaracje
