#include "lib/packed_string.h"

#include <cstdint>

#include "lib/zlib_stream.h"
#include "platform/codepage.h"

namespace qo::lib {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Utf16LeBytes(std::string_view text) {
    const std::u16string wide = platform::Utf8ToUtf16(text);
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (const char16_t unit : wide) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::string TextFromUtf16Le(std::string_view bytes) {
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return platform::Utf16ToUtf8(wide);
}

std::string Compress(std::string_view data) {
    std::string out;
    if (!DeflateBest(data, out)) throw EPackedStringError("Compression error");
    return out;
}

std::string Decompress(std::string_view data) {
    std::string out;
    std::string reason;
    const InflateOutcome outcome = InflatePieces(
        data,
        [&out](std::string_view piece) {
            out.append(piece);
            return true;
        },
        &reason);
    if (outcome == InflateOutcome::NoStream) throw EPackedStringError("Decompression error");
    if (outcome != InflateOutcome::Done) throw EPackedStringError(reason);
    return out;
}

}  // namespace

std::string BytesToHex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(kHexDigits[b >> 4]);
        out.push_back(kHexDigits[b & 0x0F]);
    }
    return out;
}

std::size_t HexToBytes(std::string_view hex, std::string& decoded) {
    decoded.clear();
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) break;
        decoded.push_back(static_cast<char>((high << 4) | low));
    }
    return decoded.size();
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kBase64[(group >> 18) & 0x3F]);
        out.push_back(kBase64[(group >> 12) & 0x3F]);
        out.push_back(i + 1 < bytes.size() ? kBase64[(group >> 6) & 0x3F] : '=');
        out.push_back(i + 2 < bytes.size() ? kBase64[group & 0x3F] : '=');
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    std::size_t end = text.size();
    for (int pad = 0; pad < 2 && end > 0 && text[end - 1] == '='; ++pad) --end;
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const char* p = std::char_traits<char>::find(kBase64, 64, text[i]);
        if (p == nullptr)
            throw EPackedStringError("Base64: niedozwolony znak na pozycji " +
                                     std::to_string(i + 1));
        buffer = (buffer << 6) | static_cast<std::uint32_t>(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

std::string PackString(std::string_view text, bool asHex) {
    if (text.empty()) return {};
    const std::string compressed = Compress(Utf16LeBytes(text));
    return asHex ? BytesToHex(compressed) : Base64Encode(compressed);
}

std::string UnpackString(std::string_view packed, bool fromHex) {
    if (packed.empty()) return {};
    std::string compressed;
    if (fromHex) {
        if (HexToBytes(packed, compressed) < packed.size() / 2)
            throw EPackedStringError("HexToBin Error");
    } else {
        compressed = Base64Decode(packed);
    }
    return TextFromUtf16Le(Decompress(compressed));
}

}  // namespace qo::lib
