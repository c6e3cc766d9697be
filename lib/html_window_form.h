#pragma once

#include <string>

#include "lib/html_bank.h"
#include "lib/html_label.h"
#include "platform/ui/window.h"

namespace qo::lib {

// The floating help window: one per process, hidden when closed.
class TForm_HTMLWindow : public platform::ui::Window {
public:
    TForm_HTMLWindow();

    platform::ui::Panel& TopPanel;
    THtmlLabel& HTMLView;
};

// Opens the help window on a section of the bank; the caller is not used.
void ShowHTMLHelpWindow(const void* Caller, THTMLBank* Bank, const std::string& Name);
// The help window when it was made.
TForm_HTMLWindow* HTMLHelpWindow();
// Frees the help window (the library's unload).
void FreeHTMLHelpWindow();

}  // namespace qo::lib
