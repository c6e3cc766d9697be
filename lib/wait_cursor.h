#pragma once

namespace qo::lib {

// The nested hourglass: the first begin saves the screen cursor and shows the hourglass, later
// begins only count; each end counts down (never below 0) and the last restores the saved
// cursor. The two pairs keep separate counts, as callers of both pairs expect. Window thread.
void BeginWaitCursor();
void EndWaitCursor();
void WaitCursorOn();
void WaitCursorOff();

// Shows the hourglass while it lives.
class WaitCursorScope {
public:
    WaitCursorScope() { WaitCursorOn(); }
    ~WaitCursorScope() { WaitCursorOff(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};

}  // namespace qo::lib
