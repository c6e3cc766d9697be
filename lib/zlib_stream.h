#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qo::lib {

// Packs `data` into one zlib stream at the best compression; false when zlib fails.
bool DeflateBest(std::string_view data, std::string& out);

enum class InflateOutcome { Done, NoStream, Damaged, Refused };

// Inflates the one zlib stream at the start of `input` (bytes after its end are ignored), handing
// each inflated piece to `sink` in order. NoStream: zlib could not start; Damaged: the stream is
// broken or cut short, with zlib's reason in `reason`; Refused: `sink` returned false. Pieces
// already handed over stay with the sink whatever the outcome.
InflateOutcome InflatePieces(std::string_view input,
                             const std::function<bool(std::string_view)>& sink,
                             std::string* reason = nullptr);

}  // namespace qo::lib
