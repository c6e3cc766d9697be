#pragma once

#include <string>
#include <string_view>

namespace qo::lib {

// Replaces `oldPattern` by `newPattern` in one left-to-right scan. A partial match that breaks is
// copied unchanged together with the character that broke it, and scanning resumes after that
// character without looking for a match inside what was copied: "aab" with "ab" -> "x" stays
// "aab". An empty pattern changes nothing; a one-character pattern replaces every occurrence.
std::string StrReplace(std::string_view text, std::string_view oldPattern,
                       std::string_view newPattern);

// Replaces every occurrence of `from` by `to`, left to right without overlaps; an empty `from`
// changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace qo::lib
