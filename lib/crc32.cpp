#include "lib/crc32.h"

#include <array>

namespace qo::lib {
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

void TCRC32::Update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t value = CRCValue;
    for (std::size_t i = 0; i < size; ++i)
        value = kTable[(value ^ bytes[i]) & 0xFFu] ^ (value >> 8);
    CRCValue = value;
}

void TCRC32::Update(std::istream& stream) {
    char buffer[16384];
    while (stream) {
        stream.read(buffer, sizeof buffer);
        Update(buffer, static_cast<std::size_t>(stream.gcount()));
    }
    stream.clear(stream.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
}

std::uint32_t TCRC32::Of(std::string_view bytes) {
    TCRC32 crc;
    crc.Update(bytes);
    return crc.CRC();
}

}  // namespace qo::lib
