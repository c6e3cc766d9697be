#include "lib/zlib_stream.h"

#include <zlib.h>

#include <vector>

namespace qo::lib {

bool DeflateBest(std::string_view data, std::string& out) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    out.assign(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

InflateOutcome InflatePieces(std::string_view input,
                             const std::function<bool(std::string_view)>& sink,
                             std::string* reason) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return InflateOutcome::NoStream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    std::vector<char> piece(65536);
    InflateOutcome outcome = InflateOutcome::Done;
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = static_cast<uInt>(piece.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // Z_BUF_ERROR with room to write means the input ran out before the stream ended.
            if (reason != nullptr)
                *reason = z.msg != nullptr    ? z.msg
                          : rc == Z_BUF_ERROR ? "unexpected end of data"
                                              : "data error";
            outcome = InflateOutcome::Damaged;
            break;
        }
        if (!sink(std::string_view(piece.data(), piece.size() - z.avail_out))) {
            outcome = InflateOutcome::Refused;
            break;
        }
    }
    inflateEnd(&z);
    return outcome;
}

}  // namespace qo::lib
