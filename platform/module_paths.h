#pragma once

#include <cstdint>
#include <filesystem>

namespace qo::platform {

// Absolute path of the running program's executable (/proc/self/exe); empty if unreadable.
std::filesystem::path HostExecutablePath();
// Absolute path of the shared object (or executable) this code is linked into.
std::filesystem::path LibraryModulePath();
// Load address of that module: the stand-in for a module handle.
std::uintptr_t LibraryModuleHandle();

}  // namespace qo::platform
