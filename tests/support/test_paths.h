#pragma once

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

namespace qo::test {

// Small inputs kept in the repository (tests/fixtures).
std::filesystem::path FixturesDir();
std::filesystem::path Fixture(const std::filesystem::path& relative);

// The real ministry schema sets beside the project, when present.
std::optional<std::filesystem::path> MinistryDir();

}  // namespace qo::test

// Skips the current test when the ministry fixtures are not beside the project.
#define QO_REQUIRE_MINISTRY(dirVar)                                                     \
    const auto dirVar##Opt = ::qo::test::MinistryDir();                                 \
    if (!dirVar##Opt) GTEST_SKIP() << "ministry fixtures not found beside the project"; \
    const std::filesystem::path dirVar = *dirVar##Opt
