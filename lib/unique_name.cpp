#include "lib/unique_name.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/module_paths.h"

namespace qo::lib {

namespace {

std::atomic<int> uniqueNameCounter{0};

}  // namespace

std::string MakeUniqueName() {
    char day[64];
    std::snprintf(day, sizeof day, "%.10f", platform::Now());
    std::string dayText = day;
    // Written with the Polish decimal separator, like every number shown by the library.
    for (char& c : dayText)
        if (c == '.') c = ',';
    return std::to_string(platform::LibraryModuleHandle()) + "-" + dayText + "-" +
           std::to_string(uniqueNameCounter++);
}

}  // namespace qo::lib
