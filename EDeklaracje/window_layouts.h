#pragma once

namespace qo::platform::ui {
class Window;
}

namespace qo::edeklaracje {

// The designed places of the outbox window's controls (for backends that draw them).
void PlaceOutboxControls(platform::ui::Window& window);

}  // namespace qo::edeklaracje
