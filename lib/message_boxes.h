#pragma once

#include <string_view>

#include "platform/ui/message_box.h"

namespace qo::platform::ui {
class Window;
}

namespace qo::lib {

// The library's message boxes. Each may be called from any thread: the box is shown on the
// window thread and the caller waits for the answer. `flags` are the system's (kMb*).

// The application object's message box (owned by the active window).
platform::ui::MsgResult AppMessageBox(std::string_view text, std::string_view caption,
                                      unsigned flags);
// A system box owned by the active form's window, else by the active window, else the
// application's.
platform::ui::MsgResult ShowMessageBox(std::string_view text, std::string_view caption,
                                       unsigned flags);
// A box of its own (no owner) with the error icon and an OK button.
void ShowErrorBox(std::string_view text, std::string_view caption);

}  // namespace qo::lib
