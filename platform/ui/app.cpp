#include "platform/ui/app.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/clock.h"
#include "platform/module_paths.h"

#include "platform/ui/backend.h"
#include "platform/ui/desktop.h"
#include "platform/ui/message_box.h"
#include "platform/ui/unattended.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {

namespace {

std::int64_t ClockMs() { return platform::MonotonicMs(); }

}  // namespace

Application::Application() : dispatcher_(&ClockMs) {}

Application::~Application() = default;

Backend& Application::GetBackend() {
    if (!backend_ && !desktop_tried_ && dispatcher_.OnWindowThread()) {
        desktop_tried_ = true;
        // Next to the library's file itself, not to a link that led to it. The backend installs
        // itself and lives until the process ends, as the toolkit does.
        std::error_code ec;
        const std::filesystem::path self =
            std::filesystem::weakly_canonical(platform::LibraryModulePath(), ec);
        if (std::unique_ptr<Backend> desktop =
                LoadDesktopBackend(self.parent_path() / kToolkitModuleName))
            desktop.release();
    }
    if (backend_) return *backend_;
    // The answers file is read only when a run without a screen needs it.
    if (!unattended_backend_)
        unattended_backend_ =
            std::make_unique<UnattendedBackend>(UnattendedBackend::RulesFromEnvironment());
    return *unattended_backend_;
}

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
