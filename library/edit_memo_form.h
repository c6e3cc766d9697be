#pragma once

#include <string>

#include "platform/ui/control.h"
#include "platform/ui/window.h"

namespace qo::library {

// The memo editor a definition's script asks for: a memo with "Akceptuj" and "Anuluj".
class TEditMemo_Form : public platform::ui::Window {
public:
    TEditMemo_Form();

    // Shows the text modally; true with the edited text when accepted.
    static bool Edit(platform::ui::Window* Owner, const std::string& Caption, std::string& Lines);

    platform::ui::Memo& Memo1;
    platform::ui::Button& b_Akceptuj;
    platform::ui::Button& b_Anuluj;
};

}  // namespace qo::library
