#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qo::platform {

std::string IntToStr(std::int64_t value);
// Upper-case hexadecimal, zero-padded to at least `digits` digits.
std::string IntToHex(std::uint64_t value, int digits);

// Delphi's StrToInt rules: leading blanks allowed, optional sign, decimal
// digits or hexadecimal with a "$" or "0x" prefix; out of range fails.
// StrToInt raises EConvertError "'%s' is not a valid integer value".
bool TryStrToInt(std::string_view text, std::int32_t& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
std::int32_t StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t fallback);

}  // namespace qo::platform
