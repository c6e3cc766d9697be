#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dispatcher.h"
#include "platform/ui/types.h"

namespace qo::platform::ui {

class Backend;
class Window;

// The application object of the window layer: the backend in use, the dispatcher of the window
// thread, the live windows and the screen cursor. One per process (App()); everything but the
// dispatcher is used on the window thread only.
class Application {
public:
    Application();
    ~Application();

    // The installed backend; with none, the desktop one when a display is present and the
    // toolkit module stands next to this library (tried once), else the built-in one.
    Backend& GetBackend();
    // Installs a backend (not owned); none returns to the built-in one of unattended runs, which
    // shows nothing and answers from the rules of QO_UI_ANSWERS (platform/ui/unattended.h).
    void SetBackend(Backend* backend);
    Backend* InstalledBackend() const { return backend_; }

    Dispatcher& Dispatch() { return dispatcher_; }
    // Runs pending window work and due timers.
    void ProcessMessages() { dispatcher_.ProcessMessages(); }

    const std::vector<Window*>& Windows() const { return windows_; }
    Window* ActiveWindow() const { return active_; }
    void SetActiveWindow(Window* window) { active_ = window; }

    Cursor ScreenCursor() const { return cursor_; }
    void SetScreenCursor(Cursor cursor);

    // Shows an error the way the framework shows an exception that reached the message loop.
    void ShowException(std::string_view text);

    std::string title;
    bool show_hint = true;
    Window* main_form = nullptr;

private:
    friend class Window;
    void Register(Window* window);
    void Unregister(Window* window);

    Dispatcher dispatcher_;
    std::unique_ptr<Backend> unattended_backend_;
    Backend* backend_ = nullptr;
    bool desktop_tried_ = false;
    std::vector<Window*> windows_;
    Window* active_ = nullptr;
    Cursor cursor_ = Cursor::Default;
};

Application& App();

}  // namespace qo::platform::ui
