#include "EDeklaracje/outbox_window.h"

#include "EDeklaracje/poczta_edeklaracje_form.h"
#include "EDeklaracje/window_layouts.h"
#include "platform/ui/app.h"

namespace qo::edeklaracje {

bool ShowPocztaEDeklaracje(QO_HWND Owner, TXMLDataList& List, bool TestWebService,
                           std::uint16_t Param, TChangeStatusEvent OnChangeStatus) {
    platform::ui::App().Dispatch().AttachToCurrentThread();
    TPocztaEDeklaracje_Form form;
    PlaceOutboxControls(form);
    form.owner_handle = Owner;
    form.SetXMLDataList(&List);
    form.SetTest(TestWebService);
    form.SetSWNParam(Param);
    form.SetOnChangeStatusProc(OnChangeStatus);
    return form.ShowModal() == platform::ui::ModalResult::OK;
}

}  // namespace qo::edeklaracje
