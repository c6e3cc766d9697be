#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/types.h"
#include "platform/ui/window.h"

namespace qo::lib {

// The base of the library's windows: takes the application's hint setting and, whenever it is
// shown, keeps itself on its monitor's work area unless `NoExpose` is set.
class TOrvikForm : public platform::ui::Window {
public:
    explicit TOrvikForm(std::string class_name);
    bool NoExpose = false;

protected:
    void DoShow() override;
};

// Moves a window so that it reaches over the right or bottom edge of its monitor's work area by
// at most half its size and never over the left or top edge.
void KeepOnWorkArea(platform::ui::Window& form);

// The work area of the monitor holding the point (the first monitor when none does).
platform::ui::Rect WorkAreaAt(platform::ui::Point p);

// Window ownership: by another window (or none), or by a host window's handle.
void SetWindowOwner(platform::ui::Window& form, platform::ui::Window* owner);
void SetWindowOwnerHandle(platform::ui::Window& form, std::uintptr_t handle);

// The mouse position in screen coordinates.
platform::ui::Point GetMouseCursorPos();

}  // namespace qo::lib
