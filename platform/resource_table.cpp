#include "platform/resource_table.h"

#include <dlfcn.h>

#include "platform/text_case.h"

// Defined by the generated table of the module, when it links one.
extern "C" __attribute__((weak)) const QoResourceTable qo_resource_table;

namespace qo::platform {

std::span<const QoResourceEntry> ModuleResources(ModuleHandle module) {
    const QoResourceTable* table = &qo_resource_table;
    if (module != nullptr)
        table = static_cast<const QoResourceTable*>(dlsym(module, QO_RESOURCE_TABLE_SYMBOL));
    if (table == nullptr || table->entries == nullptr) return {};
    return {table->entries, table->count};
}

std::optional<Resource> FindModuleResource(ModuleHandle module, std::string_view name) {
    for (const auto& entry : ModuleResources(module)) {
        if (!SameText(entry.name, name)) continue;
        const auto* begin = reinterpret_cast<const char*>(entry.begin);
        return Resource{entry.name,
                        std::string_view(begin, static_cast<std::size_t>(entry.end - entry.begin))};
    }
    return std::nullopt;
}

}  // namespace qo::platform
