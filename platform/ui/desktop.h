#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace qo::platform::ui {

class Backend;

// The file name of the toolkit module, looked for next to the library itself.
inline constexpr std::string_view kToolkitModuleName = "libQendroOrvikLibGtk.so";

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY not empty).
bool DisplayPresent();

// The windowing backend of the toolkit module at `module` (an absolute path): none when no
// display is present, the file is missing or cannot be loaded, or the display cannot be
// opened. A loaded module stays loaded until the process ends: a toolkit cannot be unloaded.
std::unique_ptr<Backend> LoadDesktopBackend(const std::filesystem::path& module);

}  // namespace qo::platform::ui
