#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qo::lib {

// Value of the hexadecimal digits of `text` read left to right. Characters that are no
// hexadecimal digit are skipped and make the result false; an empty text gives 0 and true.
bool HexToInt64(std::string_view text, std::int64_t& value);

// The text before, or after, the first "="; without one the name is the whole text and the value
// is empty.
std::string GetNamePart(std::string_view text);
std::string GetValuePart(std::string_view text);
// The name of a name=value line as a string list gives it: the text before the first "=", empty
// without one.
std::string NameOf(std::string_view line);

// The text between double quotes, as messages name a form or a value.
std::string Quoted(std::string_view text);

// A zero-terminated Windows-1250 text as UTF-8; empty for none.
std::string PAnsiCharToString(const char* text);

// The URL without its bookmark: the text before "#", or before "?" when "?" comes first.
std::string UrlWithoutBookmark(std::string_view url);
// The text after "#" up to "?" or the end; empty without "#" or when "?" comes before it.
std::string UrlBookmark(std::string_view url);

}  // namespace qo::lib
