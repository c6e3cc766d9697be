#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/toolkit.h"

namespace qo::platform::ui {

class Control;

// The toolkit widget that shows a control; none for a control that takes no room.
std::optional<WidgetKind> WidgetKindOf(const Control& control);

// What the control's widget shows now, at `rect`; `scale` multiplies font sizes.
WidgetState StateOf(Control& control, Rect rect, double scale);

// A caption's access-key marks in the toolkit's notation: "&Zapisz" gives "_Zapisz", "&&" a
// plain "&", and a "_" of the text stays one.
std::string MnemonicText(std::string_view caption);

}  // namespace qo::platform::ui
