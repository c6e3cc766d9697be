#include "EDeklaracje/window_layouts.h"

#include "platform/ui/layout.h"
#include "platform/ui/window.h"

namespace qo::edeklaracje {

namespace ui = platform::ui;

void PlaceOutboxControls(ui::Window& window) {
    // Client area 706 x 539: the header, then the pages (tabs hidden), each with its own view
    // or grid over a bar of buttons along the bottom.
    static constexpr ui::ControlPlace kPlaces[] = {
        {"p_Header", 0, 0, 706, 40},
        {"pc_Main", 0, 40, 706, 499},
        {"tc_XML", 4, 4, 698, 24},
        {"p_XMLTop", 4, 30, 698, 90},
        {"l_XML", 0, 0, 698, 17},
        {"lb_XML", 0, 18, 698, 72},
        {"sp_XML", 4, 120, 698, 4},
        {"hv_XML", 4, 124, 698, 301},
        {"b_SaveXML", 4, 433, 130, 28},
        {"b_Sign", 592, 433, 110, 28},
        {"p_SignedDataTop", 4, 4, 698, 90},
        {"l_SignedData", 0, 0, 698, 17},
        {"lb_SignedData", 0, 18, 698, 72},
        {"sp_SignedData", 4, 94, 698, 4},
        {"hv_SignedData", 4, 98, 698, 327},
        {"bSaveXMLSig", 4, 433, 130, 28},
        {"BitBtn4", 474, 433, 110, 28},
        {"b_Send", 592, 433, 110, 28},
        {"sg_Send", 4, 4, 698, 421},
        {"b_BreakResume", 4, 433, 110, 28},
        {"cb_ResumeContinue", 122, 438, 140, 19},
        {"bClose", 592, 433, 110, 28},
    };
    ui::ApplyPlaces(window, kPlaces);
}

}  // namespace qo::edeklaracje
