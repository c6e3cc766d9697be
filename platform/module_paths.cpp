#include "platform/module_paths.h"

#include <dlfcn.h>

#include <system_error>

namespace qo::platform {

namespace {

// Any symbol of ours identifies the module it was linked into.
Dl_info ThisModule() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ThisModule), &info) == 0) info = Dl_info{};
    return info;
}

}  // namespace

std::filesystem::path HostExecutablePath() {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

std::filesystem::path LibraryModulePath() {
    const Dl_info info = ThisModule();
    // The main program is reported by the name it was started with, which need not be a path.
    if (info.dli_fname == nullptr || info.dli_fname[0] != '/') return HostExecutablePath();
    std::error_code ec;
    std::filesystem::path path = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path(info.dli_fname) : path;
}

std::uintptr_t LibraryModuleHandle() {
    return reinterpret_cast<std::uintptr_t>(ThisModule().dli_fbase);
}

}  // namespace qo::platform
