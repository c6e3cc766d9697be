#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qo::platform {

// Conversions between the library's internal UTF-8 text, Windows-1250 bytes (files, messages and
// peers that need them) and UTF-16 (the host interface).
//
// Every one of the 256 Windows-1250 bytes maps to one UTF-16 unit and back; the five bytes the code
// page leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) map to U+0081, U+0083, ... as Windows does.
// A character that Windows-1250 cannot hold becomes '?'. Malformed UTF-8 (a stray or truncated
// sequence, an overlong form, a surrogate, a value above U+10FFFF) and unpaired UTF-16 surrogates
// decode as U+FFFD, one per offending byte or unit, so a conversion never fails.

std::string Cp1250ToUtf8(std::string_view text);
std::string Utf8ToCp1250(std::string_view text);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

std::u16string Cp1250ToUtf16(std::string_view text);
std::string Utf16ToCp1250(std::u16string_view text);

// One byte of Windows-1250 as a UTF-16 unit, and the inverse ('?' for characters it lacks).
char16_t Cp1250ByteToChar(unsigned char byte);
char CharToCp1250Byte(char32_t ch);

// Decodes the code point starting at `pos` and moves `pos` past it (past one byte for malformed
// input, which yields U+FFFD). `pos` must be below text.size().
char32_t NextUtf8CodePoint(std::string_view text, std::size_t& pos);
// Appends the UTF-8 form of `ch` (U+FFFD for surrogates and values above U+10FFFF).
void AppendUtf8(std::string& out, char32_t ch);

// Number of code points (malformed bytes count one each).
std::size_t Utf8Length(std::string_view text);
bool IsValidUtf8(std::string_view text);

}  // namespace qo::platform
