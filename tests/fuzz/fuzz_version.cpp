// The ELF section reader and the version-block reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/version_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qo::platform;
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    ReadElfSection(image, kVersionSectionName);
    const std::vector<std::uint8_t> block(data, data + size);
    for (const char* path : {"\\", "\\VarFileInfo\\Translation",
                             "\\StringFileInfo\\041504E2\\ProductName", "\\StringFileInfo"})
        QueryVersionValue(block, path);
    return 0;
}
