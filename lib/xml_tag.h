#pragma once

#include <string>
#include <string_view>

namespace qo::lib {

// A minimal reader and writer of one element's text, matching "<tag>" and "</tag>" exactly (case
// matters, an element written with attributes is not found). Values are neither escaped nor
// unescaped.

// The text between the first "<tag>" and the first "</tag>" after it; empty when either is missing.
std::string GetXMLTag(std::string_view xml, std::string_view tag);

// Replaces the element's text with `value`; an empty value removes the whole element. Without an
// opening tag a non-empty value is appended as a new element at the end; without a closing tag
// after the opening one nothing changes.
std::string SetXMLTag(std::string_view xml, std::string_view tag, std::string_view value);

}  // namespace qo::lib
