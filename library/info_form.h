#pragma once

#include "platform/ui/control.h"
#include "platform/ui/window.h"

namespace qo::library {

// The about box: product name, version and comments, and the build line (file version and the
// date of the module file).
class Tform_info : public platform::ui::Window {
public:
    Tform_info();

    platform::ui::Label& l_Apl;
    platform::ui::Label& l_Version;
    platform::ui::Button& OKButton;
};

void ShowAboutBox();

}  // namespace qo::library
