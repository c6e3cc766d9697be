#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qo::edeklaracje {

// Text for the outbox viewers' pages: "<" and ">" as references, each line break (CR, LF, CR LF,
// LF CR) as "<br>", runs of two or more blanks as no-break spaces, and numeric character
// references already in the text as their characters (UTF-8).
std::string EscapeHTML(std::string_view Text);

// Breaks every line longer than `After` characters for display. A break that would fall inside a
// run of characters that may belong to a character reference is carried on to the run's end, but
// no line grows past `Limit` characters. Characters are UTF-8 code points; breaks are LF.
std::string BreakLongLines(std::string_view Text, std::size_t After, std::size_t Limit);

}  // namespace qo::edeklaracje
