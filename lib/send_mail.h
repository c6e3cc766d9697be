#pragma once

#include <string>
#include <string_view>

namespace qo::platform::ui {
class Window;
}

namespace qo::lib {

// Hands a mail to the desktop's mail client (xdg-email with an argument vector; a UI backend that
// takes mails over gets it instead). `attachments` holds one file name per line. The client always
// shows the composed mail, so `withDialog` only travels with the request. Failures are shown in an
// error box owned by `owner`, captioned "Drukowanie", with the text of the mail system's code
// (MailErrorText); the call itself returns normally.
void SendMailMAPI(std::string_view recipient, std::string_view subject, std::string_view body,
                  std::string_view attachments, bool withDialog,
                  const platform::ui::Window* owner = nullptr);

// The box text of a mail system's error code; empty for 1 (the user cancelled: no box).
std::string MailErrorText(int code);

}  // namespace qo::lib
