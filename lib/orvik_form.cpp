#include "lib/orvik_form.h"

#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::lib {

namespace ui = platform::ui;

TOrvikForm::TOrvikForm(std::string class_name) : ui::Window(std::move(class_name)) {
    show_hint = ui::App().show_hint;
}

void TOrvikForm::DoShow() {
    ui::Window::DoShow();
    if (!NoExpose) KeepOnWorkArea(*this);
}

ui::Rect WorkAreaAt(ui::Point p) {
    const std::vector<ui::Rect> areas = ui::App().GetBackend().MonitorWorkAreas();
    for (const ui::Rect& r : areas)
        if (r.Contains(p)) return r;
    return areas.empty() ? ui::Rect{0, 0, 1920, 1040} : areas.front();
}

void KeepOnWorkArea(ui::Window& form) {
    const int w = form.client_width;
    const int h = form.client_height;
    const ui::Rect area = WorkAreaAt({form.left + w / 2, form.top + h / 2});
    if (form.left + w / 2 > area.right) form.left = area.right - w / 2;
    if (form.top + h / 2 > area.bottom) form.top = area.bottom - h / 2;
    if (form.left < area.left) form.left = area.left;
    if (form.top < area.top) form.top = area.top;
}

void SetWindowOwner(ui::Window& form, ui::Window* owner) {
    form.owner = owner;
    form.owner_handle = 0;
}

void SetWindowOwnerHandle(ui::Window& form, std::uintptr_t handle) {
    form.owner = nullptr;
    form.owner_handle = handle;
}

ui::Point GetMouseCursorPos() { return ui::App().GetBackend().PointerPos(); }

}  // namespace qo::lib
