#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/types.h"

namespace qo::platform::ui {

enum class Position {
    Designed,
    Default,
    DefaultPosOnly,
    ScreenCenter,
    MainFormCenter,
    OwnerFormCenter
};

enum class BorderStyle { Sizeable, Dialog, Single, SizeToolWin, ToolWindow, None };

struct BorderIcons {
    bool system_menu = true;
    bool minimize = true;
    bool maximize = true;
};

// A top-level window: caption, geometry, owner, visibility, modal showing and closing, and its
// controls by name. Window classes of the library derive from it and build their controls in
// their constructors; a backend only shows what the model holds.
class Window {
public:
    // `class_name` is the window class ("Tform_Raport"); backends and tests key on it.
    explicit Window(std::string class_name);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& ClassName() const { return class_name_; }

    // Creates a control owned by this window.
    template <class T, class... Args>
    T& Add(std::string name, Control* parent = nullptr, Args&&... args) {
        auto control =
            std::make_unique<T>(*this, std::move(name), parent, std::forward<Args>(args)...);
        T& ref = *control;
        controls_.push_back(std::move(control));
        return ref;
    }
    // Removes a control (and every control nested in it).
    void Remove(Control& control);
    Control* FindControl(std::string_view name) const;
    template <class T>
    T* Find(std::string_view name) const {
        return dynamic_cast<T*>(FindControl(name));
    }
    // The control of that name and kind; throws std::out_of_range when there is none.
    template <class T>
    T& Get(std::string_view name) const {
        if (T* c = Find<T>(name)) return *c;
        throw std::out_of_range("no control " + std::string(name) + " in " + class_name_);
    }
    std::vector<Control*> Controls() const;
    std::vector<Control*> ChildrenOf(const Control* parent) const;

    bool Visible() const { return visible_; }
    void Show();
    // Shows the window without taking the focus from the active one.
    void ShowNoActivate();
    void Hide();
    void BringToFront();
    // Shows modally and runs the backend's modal loop until the modal result is set.
    ModalResult ShowModal();
    bool IsModal() const { return modal_; }
    // Whether the window waits for a person now (an unattended backend answers it then); a
    // window busy with work of its own says no.
    virtual bool WaitsForUser() const { return true; }
    ModalResult GetModalResult() const { return modal_result_; }
    void SetModalResult(ModalResult result) { modal_result_ = result; }
    // Ends a modal loop when a modal result is set and closing is allowed; used by backends.
    bool ModalDone();
    // Close as the close box does: a modal window gets Cancel; a modeless one asks
    // `on_close_query`, then `on_close` picks what happens (hide by default).
    void Close();
    // Frees the window after the current event: `on_release` runs from the message queue.
    void Release();
    bool Releasing() const { return releasing_; }

    // Posts a message that `on_message` receives from the message queue.
    void PostMessage(unsigned msg, std::intptr_t param);

    Control* ActiveControl() const { return active_control_; }
    // Moves the focus; false when the focused control's exit handler refused.
    bool FocusControl(Control* control);
    // The control the access key Enter and Esc go to.
    Button* DefaultButton() const;
    Button* CancelButton() const;

    // Keys sent to the window (with key preview) before its focused control.
    void KeyDown(int& key, ShiftState shift);
    void KeyPress(char32_t& ch);

    // Screen rectangle from position and size (the headless model has no frame).
    Rect Bounds() const { return {left, top, left + client_width, top + client_height}; }

    std::string name;
    std::string caption;
    int left = 0;
    int top = 0;
    int client_width = 0;
    int client_height = 0;
    int min_width = 0;
    int min_height = 0;
    Position position = Position::Designed;
    BorderStyle border_style = BorderStyle::Sizeable;
    BorderIcons border_icons;
    bool key_preview = false;
    bool show_hint = true;
    bool enabled = true;
    // The window this one is owned by (kept in front of it), and a host window by handle.
    Window* owner = nullptr;
    std::uintptr_t owner_handle = 0;

    std::function<void(Window&)> on_show;
    std::function<void(Window&)> on_hide;
    std::function<void(Window&, bool& can_close)> on_close_query;
    std::function<void(Window&, CloseAction& action)> on_close;
    std::function<void(Window&, unsigned msg, std::intptr_t param)> on_message;
    std::function<void(Window&, int& key, ShiftState)> on_key_down;
    std::function<void(Window&, char32_t& ch)> on_key_press;
    std::function<void(Window&)> on_release;

protected:
    // The show handling: runs `on_show`; derived window classes add their own after it.
    virtual void DoShow();

private:
    void SetVisible(bool visible, bool activate);

    std::string class_name_;
    std::vector<std::unique_ptr<Control>> controls_;
    Control* active_control_ = nullptr;
    bool visible_ = false;
    bool modal_ = false;
    bool releasing_ = false;
    ModalResult modal_result_ = ModalResult::None;
    std::shared_ptr<bool> alive_;
};

// The texts a person reads in a window: its visible labels and panels, " | " between them.
std::string WindowTexts(const Window& window);

}  // namespace qo::platform::ui
