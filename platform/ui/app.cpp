#include "platform/ui/app.h"

#include <algorithm>

#include "platform/clock.h"

#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {

namespace {

std::int64_t ClockMs() { return platform::MonotonicMs(); }

// Used while no windowing backend is installed: nothing is shown, every modal window and dialog
// is cancelled and every box answers with its default button.
class NullBackend : public Backend {
public:
    void WindowShown(Window&, bool) override {}
    void WindowHidden(Window&) override {}
    ModalResult RunModal(Window& window) override {
        window.SetModalResult(ModalResult::Cancel);
        window.ModalDone();
        return ModalResult::Cancel;
    }
    MsgResult ShowMessageBox(const MessageBoxRequest& request) override {
        return request.DefaultResult();
    }
    bool RunFileDialog(FileDialog&) override { return false; }
    bool RunPrintDialog(PrintDialog&) override { return false; }
    void RunFindDialog(FindDialog&) override {}
    bool RunInputQuery(std::string_view, std::string_view, std::string&) override { return false; }
    bool RunSecretQuery(std::string_view, std::string_view, std::string&) override { return false; }
    std::optional<std::string> RunFolderBrowser(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    void ShowPopupMenu(PopupMenu&, Point) override {}
    void SetClipboardText(std::string_view text) override { clipboard_ = text; }
    std::string ClipboardText() override { return clipboard_; }
    std::vector<Rect> MonitorWorkAreas() override { return {{0, 0, 1920, 1040}}; }
    Point PointerPos() override { return {}; }
    void SetCursor(Cursor) override {}
    void Beep() override {}
    void Print(std::string_view, std::string_view, int, int) override {}
    void Navigate(WebView&, std::string_view) override {}
    std::optional<bool> InterceptShellOpen(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<bool> InterceptMail(const MailRequest&) override { return std::nullopt; }

private:
    std::string clipboard_;
};

}  // namespace

Application::Application()
    : dispatcher_(&ClockMs), null_backend_(std::make_unique<NullBackend>()) {}

Application::~Application() = default;

Backend& Application::GetBackend() { return backend_ ? *backend_ : *null_backend_; }

void Application::SetBackend(Backend* backend) { backend_ = backend; }

void Application::SetScreenCursor(Cursor cursor) {
    cursor_ = cursor;
    GetBackend().SetCursor(cursor);
}

void Application::ShowException(std::string_view text) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = title;
    request.icon = MsgIcon::Error;
    request.owner = active_;
    GetBackend().ShowMessageBox(request);
}

void Application::Register(Window* window) { windows_.push_back(window); }

void Application::Unregister(Window* window) {
    std::erase(windows_, window);
    if (active_ == window) active_ = nullptr;
    if (main_form == window) main_form = nullptr;
}

Application& App() {
    static Application app;
    return app;
}

}  // namespace qo::platform::ui
