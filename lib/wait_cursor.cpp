#include "lib/wait_cursor.h"

#include "platform/ui/app.h"

namespace qo::lib {

namespace ui = platform::ui;

namespace {

struct WaitCursorState {
    int count = 0;
    ui::Cursor saved = ui::Cursor::Default;

    void Begin() {
        if (count++ == 0) {
            saved = ui::App().ScreenCursor();
            ui::App().SetScreenCursor(ui::Cursor::HourGlass);
        }
    }
    void End() {
        if (count == 0) return;
        if (--count == 0) ui::App().SetScreenCursor(saved);
    }
};

WaitCursorState& Classes2State() {
    static WaitCursorState state;
    return state;
}

WaitCursorState& UtilsState() {
    static WaitCursorState state;
    return state;
}

}  // namespace

void BeginWaitCursor() { Classes2State().Begin(); }
void EndWaitCursor() { Classes2State().End(); }
void WaitCursorOn() { UtilsState().Begin(); }
void WaitCursorOff() { UtilsState().End(); }

}  // namespace qo::lib
