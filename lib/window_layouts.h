#pragma once

namespace qo::platform::ui {
class Window;
}

namespace qo::lib {

// The designed places of the controls of the shared windows (for backends that draw them).
void PlaceReportControls(platform::ui::Window& window);
void PlacePickListControls(platform::ui::Window& window);

}  // namespace qo::lib
