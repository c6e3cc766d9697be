#pragma once

#include <memory>

#include "platform/ui/toolkit.h"

namespace qo::platform::ui::gtk {

// The GTK 4 and WebKitGTK toolkit; none when no display can be opened. Every call belongs on
// the thread that created it.
std::unique_ptr<Toolkit> CreateGtkToolkit();

}  // namespace qo::platform::ui::gtk
