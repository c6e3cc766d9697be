#include "platform/file_lookup.h"

#include <system_error>

#include "platform/text_case.h"

namespace qo::platform {

namespace {

namespace fs = std::filesystem;

template <typename Accept>
std::optional<fs::path> FindEntry(const fs::path& folder, std::string_view name, Accept accept) {
    if (!IsPlainFileName(name)) return std::nullopt;
    std::error_code ec;
    const fs::path exact = folder / fs::path(std::string(name));
    if (accept(fs::status(exact, ec))) return exact;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_entry& entry : it) {
        const std::string entryName = entry.path().filename().string();
        if (SameText(entryName, name) && accept(entry.status(ec))) return entry.path();
    }
    return std::nullopt;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<fs::path> FindFileInFolder(const fs::path& folder, std::string_view name) {
    return FindEntry(folder, name, [](const fs::file_status& s) { return fs::is_regular_file(s); });
}

std::optional<fs::path> FindFolderInFolder(const fs::path& folder, std::string_view name) {
    return FindEntry(folder, name, [](const fs::file_status& s) { return fs::is_directory(s); });
}

}  // namespace qo::platform
