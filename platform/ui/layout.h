#pragma once

#include <map>
#include <span>
#include <string_view>

#include "platform/ui/types.h"

namespace qo::platform::ui {

class Control;
class Window;

// Where each shown control of a window goes, in the window's client area, multiplied by `scale`
// (the font's size against the design's). Controls keep the geometry the window gives them;
// aligned controls take their edge of what their parent has left, as the framework does; a
// control given no geometry at all is placed in reading order below the ones placed before it
// (short controls side by side, wide ones on a row of their own), and a container given none is
// as tall as what it holds. Timers and menus take no room.
std::map<const Control*, Rect> ComputeLayout(const Window& window, double scale = 1.0);

// Whether a control is drawn at all (timers and menus are not).
bool TakesRoom(const Control& control);

// One control's designed geometry, by name.
struct ControlPlace {
    std::string_view name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Gives the named controls of a window their designed geometry; names the window lacks are
// skipped (a control that exists only in some states).
void ApplyPlaces(Window& window, std::span<const ControlPlace> places);

}  // namespace qo::platform::ui
