#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/version_block_layout.h"

namespace qo::platform {

// The ELF section that carries a file's version block in the Windows VS_VERSIONINFO layout.
inline constexpr const char* kVersionSectionName = ".orvik_version";

// VS_FIXEDFILEINFO, 52 bytes.
struct FixedFileInfo {
    std::uint32_t dwSignature = 0;
    std::uint32_t dwStrucVersion = 0;
    std::uint32_t dwFileVersionMS = 0;
    std::uint32_t dwFileVersionLS = 0;
    std::uint32_t dwProductVersionMS = 0;
    std::uint32_t dwProductVersionLS = 0;
    std::uint32_t dwFileFlagsMask = 0;
    std::uint32_t dwFileFlags = 0;
    std::uint32_t dwFileOS = 0;
    std::uint32_t dwFileType = 0;
    std::uint32_t dwFileSubtype = 0;
    std::uint32_t dwFileDateMS = 0;
    std::uint32_t dwFileDateLS = 0;
};

// The bytes of a named section of an ELF file, read without loading it; every offset and size
// is checked against the file. Null for anything that is not a well-formed ELF file holding it.
std::optional<std::vector<std::uint8_t>> ReadElfSection(std::string_view image,
                                                        std::string_view sectionName);
std::optional<std::vector<std::uint8_t>> ReadElfSectionFile(const std::filesystem::path& file,
                                                            std::string_view sectionName);

// A value of a version block found by a path such as "\", "\VarFileInfo\Translation" or
// "\StringFileInfo\041504E2\ProductName": its raw bytes and whether it is text. Null when the
// block is malformed or the path is missing.
struct VersionValue {
    std::vector<std::uint8_t> data;
    bool text = false;
};
std::optional<VersionValue> QueryVersionValue(const std::vector<std::uint8_t>& block,
                                              std::string_view path);

// Builds a version block at run time (tests, tools); see version_block_layout.h.
std::vector<std::uint8_t> BuildVersionBlock(const VersionBlockContent& content);

}  // namespace qo::platform
