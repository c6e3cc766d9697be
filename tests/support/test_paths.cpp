#include "tests/support/test_paths.h"

#include <cstdlib>

namespace qo::test {

std::filesystem::path FixturesDir() { return QO_FIXTURES_DIR; }

std::filesystem::path Fixture(const std::filesystem::path& relative) {
    return FixturesDir() / relative;
}

std::optional<std::filesystem::path> MinistryDir() {
    std::filesystem::path dir = QO_MINISTRY_DIR;
    if (const char* env = std::getenv("QO_MINISTRY_DIR")) dir = env;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
    return std::filesystem::canonical(dir, ec);
}

}  // namespace qo::test
