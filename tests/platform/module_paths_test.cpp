#include "platform/module_paths.h"

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

TEST(ModulePaths, HostAndLibraryPaths) {
    const auto host = HostExecutablePath();
    ASSERT_TRUE(host.is_absolute()) << host;
    EXPECT_TRUE(std::filesystem::is_regular_file(host)) << host;
    EXPECT_EQ(host.filename(), "platform_tests");
    // Linked statically into the test program, the library's module is the program itself.
    EXPECT_EQ(LibraryModulePath(), std::filesystem::weakly_canonical(host));
    EXPECT_NE(LibraryModuleHandle(), 0u);
}

}  // namespace
}  // namespace qo::platform
