#include "library/window_layouts.h"

#include "platform/ui/layout.h"
#include "platform/ui/window.h"

namespace qo::library {

namespace ui = platform::ui;

void PlaceSendWindowControls(ui::Window& window) {
    // Client area 790 x 470: the form tree with the buttons beside it, the test-mode notes
    // under it, and the send log along the bottom.
    static constexpr ui::ControlPlace kPlaces[] = {
        {"Label1", 8, 8, 200, 17},
        {"ListBox1", 8, 26, 380, 190},
        {"Panel4", 396, 8, 386, 208},
        {"l_InfoUPL", 6, 6, 374, 40},
        {"p_UzasadnienieKorekty", 6, 6, 374, 17},
        {"e_uzasadnienieKorekty", 6, 26, 374, 176},
        {"b_Wyslij", 400, 26, 180, 28},
        {"b_WyslijMenu", 580, 26, 20, 28},
        {"Label2", 610, 32, 172, 17},
        {"b_GetStatus", 400, 62, 200, 28},
        {"Label3", 610, 62, 172, 34},
        {"b_UPOPrint", 400, 98, 180, 28},
        {"b_UPOPrint_menu", 580, 98, 20, 28},
        {"Label7", 610, 94, 172, 34},
        {"Label11", 610, 128, 172, 17},
        {"Label8", 610, 145, 172, 17},
        {"b_usun", 400, 150, 100, 28},
        {"b_WiecejInfo", 400, 188, 200, 28},
        {"b_Close", 682, 188, 100, 28},
        {"c_BramkaTestowa", 8, 226, 560, 19},
        {"Label9", 26, 246, 560, 17},
        {"Label10", 26, 263, 560, 17},
        {"Label4", 8, 286, 300, 17},
        {"Panel2", 0, 304, 790, 166},
        {"DBGrid1", 8, 304, 774, 158},
    };
    ui::ApplyPlaces(window, kPlaces);
}

void PlaceEditPodpisControls(ui::Window& window) {
    // Client area 560 x 470: the two ways of sending, one group each, and the cancel button.
    window.client_width = 560;
    window.client_height = 536;
    static constexpr ui::ControlPlace kPlaces[] = {
        {"GroupBox1", 8, 8, 544, 108},    {"b_WyslijZPodpisem", 12, 24, 190, 28},
        {"l_UPL1", 212, 16, 324, 86},     {"GroupBox2", 8, 124, 544, 368},
        {"BitBtn1", 12, 24, 190, 28},     {"l_UPL2", 212, 16, 324, 86},
        {"HtmlLabel1", 12, 108, 520, 80}, {"gbDaneAutoryzacyjne", 12, 194, 520, 166},
        {"Label2", 10, 20, 120, 17},      {"eNIP", 10, 38, 120, 22},
        {"Label3", 138, 20, 120, 17},     {"ePESEL", 138, 38, 120, 22},
        {"Label4", 266, 20, 120, 17},     {"eImie", 266, 38, 120, 22},
        {"Label5", 394, 20, 116, 17},     {"eNazwisko", 394, 38, 116, 22},
        {"lDataUr", 10, 72, 120, 17},     {"eDataUr", 10, 90, 120, 22},
        {"_eDataUr", 10, 90, 120, 22},    {"Label1", 138, 72, 146, 17},
        {"e_Kwota", 138, 90, 120, 22},    {"b_KwotaPop", 290, 88, 80, 26},
        {"l_KwotaPop", 290, 68, 130, 90}, {"BitBtn3", 412, 500, 140, 28},
    };
    ui::ApplyPlaces(window, kPlaces);
}

}  // namespace qo::library
