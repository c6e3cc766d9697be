#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/toolkit.h"

namespace qo::platform::ui {

class Control;

// The backend that shows the model's windows through a toolkit. It mirrors every shown window
// into toolkit widgets (geometry from ComputeLayout, contents from StateOf), turns what a person
// does into the model's own calls (Click, SetChecked, SetText, Select, ClickLink, Close) and
// runs modal loops on the toolkit's main loop, serving the dispatcher's queue and timers
// between events. The framework's dialogs are windows of the model (standard_dialogs.h).
class ToolkitBackend : public Backend, private ToolkitEvents {
public:
    // Takes the toolkit; while it lives it is the application's backend.
    explicit ToolkitBackend(std::unique_ptr<Toolkit> toolkit);
    ~ToolkitBackend() override;
    ToolkitBackend(const ToolkitBackend&) = delete;
    ToolkitBackend& operator=(const ToolkitBackend&) = delete;

    // Called once per modal showing when the window is drawn and settled (a script acts on it).
    std::function<void(Window&)> on_modal_ready;

    Toolkit& GetToolkit() { return *toolkit_; }
    double Scale() const { return scale_; }
    // The toolkit window showing `window`, 0 when it is not shown.
    int ToolkitWindowOf(const Window& window) const;
    // Names of the shown controls whose text needs more room than they were given.
    std::vector<std::string> ClippedControls(const Window& window);
    bool SaveScreenshot(const Window& window, const std::string& path);
    // Brings every shown window up to date with its model.
    void Sync();

    // Backend.
    void WindowShown(Window& window, bool activate) override;
    void WindowHidden(Window& window) override;
    ModalResult RunModal(Window& window) override;
    MsgResult ShowMessageBox(const MessageBoxRequest& request) override;
    bool RunFileDialog(FileDialog& dialog) override;
    bool RunPrintDialog(PrintDialog& dialog) override;
    void RunFindDialog(FindDialog& dialog) override;
    bool RunInputQuery(std::string_view caption, std::string_view prompt,
                       std::string& value) override;
    bool RunSecretQuery(std::string_view caption, std::string_view prompt,
                        std::string& value) override;
    std::optional<std::string> RunFolderBrowser(std::string_view title,
                                                std::string_view start_dir) override;
    void ShowPopupMenu(PopupMenu& menu, Point at) override;
    void SetClipboardText(std::string_view text) override;
    std::string ClipboardText() override;
    std::vector<Rect> MonitorWorkAreas() override;
    Point PointerPos() override;
    void SetCursor(Cursor cursor) override;
    void Beep() override;
    void Print(std::string_view title, std::string_view text, int from_page, int to_page) override;
    void Navigate(WebView& view, std::string_view url) override;
    std::optional<bool> InterceptShellOpen(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<bool> InterceptMail(const MailRequest&) override { return std::nullopt; }

private:
    struct Mirror {
        int window = 0;
        std::vector<Control*> controls;
        std::map<const Control*, int> widgets;
        std::map<int, WidgetState> shown;
    };
    struct Target {
        Window* window = nullptr;
        Control* control = nullptr;
    };

    Mirror& Ensure(Window& window);
    void Forget(const Window* window);
    ToolkitWindowSpec SpecOf(const Window& window) const;
    void SyncWindow(Window& window, Mirror& mirror);
    // The live control behind a widget number.
    Target Find(int widget) const;
    Window* FindWindow(int toolkit_window) const;
    // One turn of the loop: toolkit events, the dispatcher, and the widgets brought up to date.
    void Turn(int timeout_ms);

    // ToolkitEvents.
    void Clicked(int widget) override;
    void Toggled(int widget, bool checked) override;
    void TextEdited(int widget, const std::string& text) override;
    void RowSelected(int widget, int row) override;
    void RowActivated(int widget, int row) override;
    void TabChosen(int widget, int tab) override;
    void LinkClicked(int widget, const std::string& url) override;
    void FocusEntered(int widget) override;
    void CloseRequested(int window) override;
    void PageLoaded(int widget) override;
    void KeyPressed(int window, int virtual_key, ShiftState shift) override;

    std::unique_ptr<Toolkit> toolkit_;
    double scale_ = 1.0;
    std::map<const Window*, Mirror> mirrors_;
    std::unique_ptr<Window> find_form_;
    bool syncing_ = false;
    Backend* previous_backend_ = nullptr;
};

}  // namespace qo::platform::ui
