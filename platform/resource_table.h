#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// The built-in files of a module: a name -> bytes table generated at build time from the files
// under resources/ (names in capitals). Each module that carries one exports it under the symbol
// below, so the table of another loaded module is found through its dlopen handle.
extern "C" {

struct QoResourceEntry {
    const char* name;
    const unsigned char* begin;
    const unsigned char* end;
};

struct QoResourceTable {
    std::size_t count;
    const QoResourceEntry* entries;
};

}  // extern "C"

#define QO_RESOURCE_TABLE_SYMBOL "qo_resource_table"

namespace qo::platform {

// A module as the resource functions take it: a dlopen handle, or nullptr for the module this
// code is linked into.
using ModuleHandle = void*;

struct Resource {
    std::string_view name;
    std::string_view data;
};

// The module's resources in table order; empty when it carries no table.
std::span<const QoResourceEntry> ModuleResources(ModuleHandle module);
// The resource of that name, compared without regard to case.
std::optional<Resource> FindModuleResource(ModuleHandle module, std::string_view name);

}  // namespace qo::platform
