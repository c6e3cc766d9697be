#include "platform/int_format.h"

#include <limits>

#include "platform/convert_error.h"

namespace qo::platform {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads into [min, max]; hexadecimal texts may use the full unsigned width
// of the type, as Delphi's Val does ("$FFFFFFFF" is -1 for a 32-bit result).
bool ParseInteger(std::string_view text, std::int64_t min, std::int64_t max, std::uint64_t hexMax,
                  std::int64_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t end = text.size();
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < end && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == end) return false;
    std::uint64_t magnitude = 0;
    const std::uint64_t base = hex ? 16 : 10;
    const std::uint64_t limit = hex ? hexMax : static_cast<std::uint64_t>(max) + (negative ? 1 : 0);
    for (; i < end; ++i) {
        const int digit =
            hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return false;
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / base) return false;
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    }
    if (hex) {
        // Reinterpret in the type's own width.
        std::int64_t signedValue;
        if (hexMax == std::numeric_limits<std::uint32_t>::max()) {
            signedValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        } else {
            signedValue = static_cast<std::int64_t>(magnitude);
        }
        value = negative ? static_cast<std::int64_t>(0ULL - static_cast<std::uint64_t>(signedValue))
                         : signedValue;
        return value >= min && value <= max;
    }
    value = negative ? static_cast<std::int64_t>(0ULL - magnitude)
                     : static_cast<std::int64_t>(magnitude);
    return true;
}

[[noreturn]] void ThrowNotInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string IntToHex(std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(out.size()) < digits) out.insert(0, digits - out.size(), '0');
    return out;
}

bool TryStrToInt(std::string_view text, std::int32_t& value) {
    std::int64_t wide = 0;
    if (!ParseInteger(text, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max(),
                      std::numeric_limits<std::uint32_t>::max(), wide)) {
        return false;
    }
    value = static_cast<std::int32_t>(wide);
    return true;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) {
    return ParseInteger(text, std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max(),
                        std::numeric_limits<std::uint64_t>::max(), value);
}

std::int32_t StrToInt(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) ThrowNotInteger(text);
    return value;
}

std::int64_t StrToInt64(std::string_view text) {
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value)) ThrowNotInteger(text);
    return value;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t fallback) {
    std::int64_t value = 0;
    return TryStrToInt64(text, value) ? value : fallback;
}

}  // namespace qo::platform
