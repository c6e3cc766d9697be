#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string_view>

namespace qo::lib {

// The container checksum: reflected CRC-32 (polynomial EDB88320) whose register starts at
// FFFFFFFF and is never inverted at the end, so it is the bitwise complement of the usual CRC-32.
class TCRC32 {
public:
    TCRC32() { Clear(); }

    void Clear() { CRCValue = 0xFFFFFFFFu; }
    std::uint32_t CRC() const { return CRCValue; }

    void Update(const void* data, std::size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // Folds in everything from the stream's current position to its end.
    void Update(std::istream& stream);

    // The checksum of one buffer, starting from a cleared register.
    static std::uint32_t Of(std::string_view bytes);

    std::uint32_t CRCValue;
};

}  // namespace qo::lib
