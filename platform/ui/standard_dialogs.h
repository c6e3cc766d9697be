#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {

// The framework's own dialogs as windows of the model, for backends that draw windows: a
// message box ("TMessageForm": the text in "Message", one button per answer named by its
// result), the input box ("TInputQueryForm": "Prompt", "Value", "OK", "Cancel") and the find
// dialog ("TFindDialogForm": "FindText", "MatchCase", "FindNext", "Cancel").
std::unique_ptr<Window> MakeMessageForm(const MessageBoxRequest& request);
// The answer of a message form that closed with `result`: closing one without a cancel button
// gives its default answer.
MsgResult MessageFormAnswer(const MessageBoxRequest& request, ModalResult result);

// `masked` hides what is typed (a passphrase or PIN).
std::unique_ptr<Window> MakeInputQueryForm(std::string_view caption, std::string_view prompt,
                                           std::string_view value, bool masked = false);

// Each press of "FindNext" copies the text and case flag into `dialog` and runs its `on_find`.
std::unique_ptr<Window> MakeFindForm(FindDialog& dialog);

}  // namespace qo::platform::ui
