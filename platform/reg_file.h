#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_hive.h"

namespace qo::platform {

// What a .reg file asks for, one call per line that changes something. The root is
// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE"; paths have no leading "\".
class RegFileSink {
public:
    virtual ~RegFileSink() = default;
    virtual bool DeleteKey(std::string_view root, std::string_view path) = 0;
    virtual bool CreateKey(std::string_view root, std::string_view path) = 0;
    virtual bool SetValue(std::string_view root, std::string_view path, std::string_view name,
                          std::uint32_t type, const std::vector<std::uint8_t>& data) = 0;
    virtual bool DeleteValue(std::string_view root, std::string_view path,
                             std::string_view name) = 0;
};

struct RegFileError {
    int line = 0;  // 0 when the file is fine
    std::string message;
};

// Reads REGEDIT5 text (UTF-16LE with a BOM, or UTF-8) or REGEDIT4 text (Windows-1250), and replays
// it into the sink.
// Stops at the first line it cannot read.
RegFileError ReadRegFile(std::string_view bytes, RegFileSink& sink);

// REGEDIT5 text (UTF-8) of a key and everything below it; rootName prefixes the key lines.
// Raises std::runtime_error when the hive cannot be read.
std::string WriteRegFile(HiveDatabase& hive, std::string_view rootName, std::string_view path);

// Applies a .reg file to two hive databases (either may be null: its lines fail).
RegFileError ImportRegFile(std::string_view bytes, HiveDatabase* user, HiveDatabase* machine);

}  // namespace qo::platform
