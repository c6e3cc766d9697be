#include "tools/qohost/library_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qo::tools {

std::vector<std::string> LibraryCandidates(const std::string& fromOption) {
    if (!fromOption.empty()) return {fromOption};
    if (const char* env = secure_getenv("QO_LIBRARY"); env && *env) return {env};
    std::vector<std::string> candidates;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path bin = self.parent_path();
        candidates.push_back((bin / QO_LIBRARY_NAME).string());
        candidates.push_back(
            (bin / QO_LIBRARY_FROM_BIN / QO_LIBRARY_NAME).lexically_normal().string());
    }
    candidates.push_back((std::filesystem::path(QO_INSTALLED_LIBDIR) / QO_LIBRARY_NAME).string());
    return candidates;
}

}  // namespace qo::tools
