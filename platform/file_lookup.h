#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qo::platform {

// Finds an entry of `folder` whose name equals `name` ignoring case (SameText of text_case.h),
// preferring an exact match. The lookup never leaves the folder: an empty name, ".", "..", or a
// name holding '/', '\\' or a NUL is never found. Returns the path of the entry as it is spelled on
// disk.
std::optional<std::filesystem::path> FindFileInFolder(const std::filesystem::path& folder,
                                                      std::string_view name);
std::optional<std::filesystem::path> FindFolderInFolder(const std::filesystem::path& folder,
                                                        std::string_view name);

// True when `name` may be looked up as one entry of a folder (see above).
bool IsPlainFileName(std::string_view name);

}  // namespace qo::platform
