#include "platform/ui/desktop.h"

#include <stdlib.h>

#include <system_error>

#include "platform/shared_module.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/toolkit_backend.h"

namespace qo::platform::ui {

bool DisplayPresent() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = secure_getenv(name);
        if (value && *value) return true;
    }
    return false;
}

std::unique_ptr<Backend> LoadDesktopBackend(const std::filesystem::path& module) {
    std::error_code ec;
    if (!DisplayPresent() || !module.is_absolute() || !std::filesystem::is_regular_file(module, ec))
        return nullptr;
    std::string error;
    SharedModule loaded = SharedModule::Load(module, &error);
    if (!loaded) return nullptr;
    auto create = loaded.Function<qo_toolkit_create_fn>("qo_toolkit_create");
    if (!create) return nullptr;
    std::unique_ptr<Toolkit> toolkit(create());
    if (!toolkit) return nullptr;
    // Kept for the rest of the process: the toolkit's libraries cannot be unloaded.
    [[maybe_unused]] static SharedModule* const kept =
        std::make_unique<SharedModule>(std::move(loaded)).release();
    return std::make_unique<ToolkitBackend>(std::move(toolkit));
}

}  // namespace qo::platform::ui
