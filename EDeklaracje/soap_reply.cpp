/*
 * Picks the status, its description and the reference number out of a service reply by plain text
 * search, without an XML parser. ReadSOAPReply lowers the reply once, and TagText searches that
 * copy but cuts the value from the original, so values keep their case.
 */
#include "EDeklaracje/soap_reply.h"

#include <charconv>

#include "platform/codepage.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::edeklaracje {

namespace {

// Offsets found in Lower are used on Reply, so both must match byte for byte in length, and Tag
// must be in lower case. For "status" the opening tag takes 8 characters, so a reply that starts
// with it and holds 101 is cut from 8 to 11. An opening tag with attributes is not matched.
std::optional<std::string> TagText(std::string_view Reply, const std::string& Lower,
                                   const std::string& Tag) {
    const std::string open = "<" + Tag + ">";
    const std::size_t start = Lower.find(open);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t from = start + open.size();
    const std::size_t end = Lower.find("</" + Tag + ">", from);
    if (end == std::string::npos) return std::nullopt;
    return std::string(Reply.substr(from, end - from));
}

std::int32_t StatusNumber(std::string_view text) {
    const std::string t = platform::Trim(text);
    std::int32_t value = 0;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // std::from_chars does not accept a plus sign, so it is skipped: "+101" gives 101.
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be a number: "101x", an empty text and an overflowing value all give 0.
    if (ec != std::errc() || ptr != last || first == last) return 0;
    return value;
}

// Eight digits fit in 32 bits even in base 16, so longer input is refused before parsing. Zero and
// values above 0x10FFFF, the last Unicode code point, are refused too.
bool ParseNumber(std::string_view digits, int base, char32_t& out) {
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t value = 0;
    const auto [ptr, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || value == 0 || value > 0x10FFFF)
        return false;
    out = value;
    return true;
}

}  // namespace

std::string ResolveXMLReferences(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    std::size_t i = 0;
    while (i < Text.size()) {
        const std::size_t semi = Text[i] == '&' ? Text.find(';', i) : std::string_view::npos;
        // The longest reference accepted, "#x" with eight digits, puts the semicolon 11 places
        // after the ampersand, within this limit.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += Text[i++];
            continue;
        }
        const std::string_view name = Text.substr(i + 1, semi - i - 1);
        char32_t ch = 0;
        bool ok = true;
        if (name == "amp")
            ch = '&';
        else if (name == "lt")
            ch = '<';
        else if (name == "gt")
            ch = '>';
        else if (name == "quot")
            ch = '"';
        else if (name == "apos")
            ch = '\'';
        else if (name.size() > 2 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X'))
            ok = ParseNumber(name.substr(2), 16, ch);
        else if (name.size() > 1 && name[0] == '#')
            ok = ParseNumber(name.substr(1), 10, ch);
        else
            ok = false;
        if (!ok) {
            // Copies the ampersand alone and goes on right after it, so a valid reference inside
            // the rejected stretch is still resolved: "&x&lt;" keeps "&x" and resolves the rest.
            out += Text[i++];
            continue;
        }
        platform::AppendUtf8(out, ch);
        // Moves past the semicolon without reading the output again, so "&amp;lt;" becomes "&lt;"
        // and is not resolved twice.
        i = semi + 1;
    }
    return out;
}

TSOAPReply ReadSOAPReply(std::string_view Reply, bool UBD) {
    const std::string lower = platform::LowerCase(Reply);
    const std::string prefix = UBD ? "" : "ns:";
    TSOAPReply result;
    if (const auto status = TagText(Reply, lower, prefix + "status"))
        result.Status = StatusNumber(*status);
    if (const auto text = TagText(Reply, lower, prefix + "statusopis"))
        result.StatusOpis = UBD ? ResolveXMLReferences(*text) : *text;
    result.RefId = TagText(Reply, lower, prefix + "refid");
    return result;
}

}  // namespace qo::edeklaracje
