/*
 * Frees the library's shared objects by running a fixed table of steps from top to bottom on one
 * state object. Objects that the steps still need are created beforehand by a separate call, since
 * function-local statics are destroyed in reverse order of their completion.
 */
#include "library/unload_list.h"

#include "lib/fast_mem_ini_file.h"
#include "lib/html_form.h"
#include "lib/html_window_form.h"
#include "lib/registry_error_queue.h"
#include "lib/report.h"
#include "library/interfaces.h"
#include "library/qendro_orvik_lib.h"
#include "library/send_window.h"
#include "library/start_form.h"
#include "platform/clock.h"
#include "platform/ui/app.h"

namespace qo::library {

const std::vector<UnloadStep>& UnloadList() {
    static const std::vector<UnloadStep> list = {
        {"the send window and the data holder with their data",
         [](TLibState& s) {
             // The window goes first because its callbacks hold the address of the data holder.
             s.SelectFormulToSend_Form.reset();
             s.Qendrul3_Form.reset();
         }},
        {"the library's reference to the HTML-browser object",
         [](TLibState& s) {
             // Cleared after release, so a second run of the list does not release it again.
             if (s.HTMLBrowser) ReleaseHTMLBrowser(s.HTMLBrowser);
             s.HTMLBrowser = nullptr;
         }},
        {"the HTML windows, the link table and the help window",
         [](TLibState&) {
             lib::UnloadHTMLForms();
             lib::FreeHTMLHelpWindow();
         }},
        {"the report", [](TLibState&) { lib::FreeRaport(); }},
        {"the queue of registry errors", [](TLibState&) { lib::FreeRegistryErrorList(); }},
        // Windows queued for release go while the window layer still stands.
        {"the windows queued for release",
         [](TLibState&) { platform::ui::App().ProcessMessages(); }},
    };
    return list;
}

void RunUnloadList(TLibState& State) {
    // The steps depend on their order, so a new one must be placed before whatever it still uses
    // is freed.
    for (const UnloadStep& step : UnloadList()) step.Free(State);
}

void MakeWhatOutlivesTheUnloadList() {
    // The system clock itself, also while a test's clock is installed.
    platform::Clock* installed = platform::SetClock(nullptr);
    platform::GetClock();
    platform::SetClock(installed);
    platform::ui::App();
    lib::RaportIfExists();
    { const lib::TFastMemIniFile touch(""); }
}

}  // namespace qo::library
