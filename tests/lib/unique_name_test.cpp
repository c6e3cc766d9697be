#include "lib/unique_name.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/module_paths.h"

namespace qo::lib {
namespace {

TEST(UniqueName, HandleTimeAndCounter) {
    platform::VirtualClock clock(45000.25);
    platform::ScopedClock scoped(clock);
    const std::string prefix =
        std::to_string(platform::LibraryModuleHandle()) + "-45000,2500000000-";
    const std::string first = MakeUniqueName();
    const std::string second = MakeUniqueName();
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    ASSERT_EQ(second.rfind(prefix, 0), 0u) << second;
    EXPECT_EQ(std::stoi(second.substr(prefix.size())), std::stoi(first.substr(prefix.size())) + 1);
}

}  // namespace
}  // namespace qo::lib
