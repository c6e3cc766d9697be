#include "lib/window_layouts.h"

#include "platform/ui/layout.h"
#include "platform/ui/window.h"

namespace qo::lib {

namespace ui = platform::ui;

void PlaceReportControls(ui::Window& window) {
    // The buttons along the bottom panel (38 px).
    static constexpr ui::ControlPlace kPlaces[] = {
        {"b_Zapisz", 8, 7, 90, 25},
        {"b_Kopiuj", 104, 7, 90, 25},
        {"b_Drukuj", 200, 7, 90, 25},
        {"b_WyslijRaport", 326, 7, 90, 25},
    };
    ui::ApplyPlaces(window, kPlaces);
}

void PlacePickListControls(ui::Window& window) {
    // The search edit and its label in the top panel (32 px), the buttons in the bottom one.
    static constexpr ui::ControlPlace kPlaces[] = {
        {"e_Szukaj", 6, 5, 121, 22},
        {"l_Szukaj", 134, 8, 120, 17},
        {"BitBtn1", 246, 3, 84, 25},
        {"BitBtn2", 336, 3, 84, 25},
    };
    ui::ApplyPlaces(window, kPlaces);
}

}  // namespace qo::lib
