#pragma once

namespace qo::platform::ui {
class Window;
}

namespace qo::library {

// The designed places of the controls of the library's windows (for backends that draw them).
void PlaceSendWindowControls(platform::ui::Window& window);
void PlaceEditPodpisControls(platform::ui::Window& window);

}  // namespace qo::library
