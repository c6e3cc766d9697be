#pragma once

#include <string>
#include <string_view>

#include "platform/ui/types.h"

namespace qo::platform::ui {

class Window;

enum class MsgIcon { None, Error, Warning, Question, Information };

enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

// The button a box was closed with: the system's button ids (IDOK 1 ... IDNO 7), which modal
// results share.
using MsgResult = ModalResult;

// The system's message-box flags, for callers that pass them as one number.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbAbortRetryIgnore = 0x2;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbRetryCancel = 0x5;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbDefButton1 = 0x000;
inline constexpr unsigned kMbDefButton2 = 0x100;
inline constexpr unsigned kMbDefButton3 = 0x200;

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    int default_button = 0;  // 0-based position among the box's buttons
    // The window the box belongs to; none for a box of its own. Owners are window-thread
    // objects: a worker passes none or a window it got from the window thread.
    const Window* owner = nullptr;

    // Reads the system's flags (buttons, icon, default button).
    static MessageBoxRequest FromFlags(std::string_view text, std::string_view caption,
                                       unsigned flags, const Window* owner = nullptr);
    // The result of the default button.
    MsgResult DefaultResult() const;
};

// Whether a box with these buttons has one that gives that result.
bool HasButton(MsgButtons buttons, MsgResult result);

// Shows a message box and returns the button that closed it. Callable from any thread: a call
// from a worker runs on the window thread through the dispatcher and waits for the answer.
MsgResult MessageBox(const MessageBoxRequest& request);

// The same with the system's flags.
MsgResult MessageBox(std::string_view text, std::string_view caption, unsigned flags,
                     const Window* owner = nullptr);

}  // namespace qo::platform::ui
