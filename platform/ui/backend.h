#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/types.h"

namespace qo::platform::ui {

class Window;
class PopupMenu;
class WebView;

// A mail handed to the system's mail client.
struct MailRequest {
    std::string recipient;
    std::string recipient_name;
    std::string subject;
    std::string body;
    std::vector<std::string> attachments;
    bool with_dialog = false;
};

// What a windowing backend does for the model. Every call comes on the window thread. Window
// logic stays in the window classes; a backend only shows, asks and reports.
class Backend {
public:
    virtual ~Backend() = default;

    virtual void WindowShown(Window& window, bool activate) = 0;
    virtual void WindowHidden(Window& window) = 0;
    // Runs a modal loop for the window until `Window::ModalDone` holds; returns the result.
    virtual ModalResult RunModal(Window& window) = 0;

    virtual MsgResult ShowMessageBox(const MessageBoxRequest& request) = 0;
    virtual bool RunFileDialog(FileDialog& dialog) = 0;
    virtual bool RunPrintDialog(PrintDialog& dialog) = 0;
    virtual void RunFindDialog(FindDialog& dialog) = 0;
    virtual bool RunInputQuery(std::string_view caption, std::string_view prompt,
                               std::string& value) = 0;
    // An input box whose text is masked and never recorded (passphrases, PINs).
    virtual bool RunSecretQuery(std::string_view caption, std::string_view prompt,
                                std::string& value) = 0;
    virtual std::optional<std::string> RunFolderBrowser(std::string_view title,
                                                        std::string_view start_dir) = 0;
    virtual void ShowPopupMenu(PopupMenu& menu, Point at) = 0;

    virtual void SetClipboardText(std::string_view text) = 0;
    virtual std::string ClipboardText() = 0;

    virtual std::vector<Rect> MonitorWorkAreas() = 0;
    virtual Point PointerPos() = 0;
    virtual void SetCursor(Cursor cursor) = 0;
    virtual void Beep() = 0;

    // Printing a document of `pages` pages, pages from..to.
    virtual void Print(std::string_view title, std::string_view text, int from_page,
                       int to_page) = 0;
    virtual void Navigate(WebView& view, std::string_view url) = 0;

    // Outward calls the shell and mail helpers make. A backend that answers takes the call
    // over (a test backend records it); none lets the helper do the real work.
    virtual std::optional<bool> InterceptShellOpen(std::string_view target,
                                                   std::string_view params) = 0;
    virtual std::optional<bool> InterceptMail(const MailRequest& mail) = 0;
};

}  // namespace qo::platform::ui
