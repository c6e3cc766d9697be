#include "lib/crc32.h"

#include <zlib.h>

namespace qo::lib {

// zlib's CRC-32 inverts the register on the way in and out; ours keeps it as it stands, so the
// register is handed over inverted and taken back inverted.
void TCRC32::Update(const void* data, std::size_t size) {
    CRCValue = ~static_cast<std::uint32_t>(
        crc32_z(~CRCValue & 0xFFFFFFFFu, static_cast<const Bytef*>(data), size));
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
