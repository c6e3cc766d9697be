#include "EDeklaracje/outbox_window.h"

#include "lib/report.h"

namespace qo::edeklaracje {

// Until the window exists, nothing is signed or sent; the report says why.
bool ShowPocztaEDeklaracje(QO_HWND, TXMLDataList&, bool, std::uint16_t, TChangeStatusEvent) {
    lib::AddRaport(
        "<b><font color=\"Red\">Okno wysyłki dokumentów nie jest dostępne: dokumenty nie "
        "zostały podpisane ani wysłane.</font></b>");
    return false;
}

}  // namespace qo::edeklaracje
