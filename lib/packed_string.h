#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qo::lib {

// Packed strings: the text's UTF-16LE bytes compressed with zlib (best compression) and written as
// upper-case hexadecimal or as Base64 without line breaks. This is an encoding for storing text in
// settings values, not a protection: anyone can unpack it.

class EPackedStringError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string PackString(std::string_view text, bool asHex);
// Raises EPackedStringError "HexToBin Error" when hexadecimal text does not decode, and
// EPackedStringError with zlib's message for data that does not decompress.
std::string UnpackString(std::string_view packed, bool fromHex);

// Hexadecimal digits, two per byte, high nibble first.
std::string BytesToHex(std::string_view bytes);
// Decodes pairs of hexadecimal digits up to the first character that is none (or the last odd
// digit); `decoded` receives the bytes. Returns the number of bytes decoded.
std::size_t HexToBytes(std::string_view hex, std::string& decoded);

std::string Base64Encode(std::string_view bytes);
// Raises EPackedStringError for a character outside the alphabet (a line break or blank too);
// "=" may only pad the end.
std::string Base64Decode(std::string_view text);

}  // namespace qo::lib
