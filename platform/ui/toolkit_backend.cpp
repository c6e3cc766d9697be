#include "platform/ui/toolkit_backend.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/grid.h"
#include "platform/ui/html_view.h"
#include "platform/ui/layout.h"
#include "platform/ui/menu.h"
#include "platform/ui/page_control.h"
#include "platform/ui/standard_dialogs.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/web_view.h"
#include "platform/ui/widget_state.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {

namespace {

bool Alive(const Window* window) {
    const auto& all = App().Windows();
    return window && std::find(all.begin(), all.end(), window) != all.end();
}

// "Description|pattern|Description|pattern" as pairs.
std::vector<std::pair<std::string, std::string>> Filters(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= filter.size() && !filter.empty()) {
        std::size_t bar = filter.find('|', start);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
    return out;
}

std::vector<TreeNode*> ShownNodes(const TreeView& tree) {
    std::vector<TreeNode*> out;
    for (TreeNode* node : tree.AllNodes())
        if (node->IsVisible()) out.push_back(node);
    return out;
}

// Runs what a person's action sets off; an error that escapes it is shown as the framework
// shows one that reaches its message loop.
template <class F>
void Guarded(F&& action) {
    try {
        action();
    } catch (const std::exception& e) {
        App().ShowException(e.what());
    }
}

bool AskText(std::string_view caption, std::string_view prompt, std::string& value, bool masked) {
    std::unique_ptr<Window> form = MakeInputQueryForm(caption, prompt, value, masked);
    if (form->ShowModal() != ModalResult::OK) return false;
    value = form->Get<Edit>("Value").Text();
    return true;
}

void CollectMenu(MenuItem& parent, int depth, std::vector<MenuItem*>& items,
                 std::vector<std::string>& texts, std::vector<bool>& enabled) {
    for (const auto& item : parent.Items()) {
        if (!item->visible) continue;
        items.push_back(item.get());
        std::string text(static_cast<std::size_t>(depth) * 4, ' ');
        if (item->IsSeparator()) {
            text += "\u2500\u2500\u2500\u2500";
        } else {
            text += (item->Checked() ? "\u2022 " : "") + MnemonicText(item->caption);
            if (!item->shortcut.empty()) text += "\t" + item->shortcut;
        }
        texts.push_back(std::move(text));
        enabled.push_back(item->enabled && !item->IsSeparator() && item->Items().empty());
        CollectMenu(*item, depth + 1, items, texts, enabled);
    }
}

bool IsContainerKind(WidgetKind kind) {
    return kind == WidgetKind::Panel || kind == WidgetKind::GroupBox || kind == WidgetKind::Tabs;
}

}  // namespace

ToolkitBackend::ToolkitBackend(std::unique_ptr<Toolkit> toolkit) : toolkit_(std::move(toolkit)) {
    toolkit_->SetEvents(this);
    scale_ = toolkit_->FontScale();
    previous_backend_ = App().InstalledBackend();
    App().SetBackend(this);
}

ToolkitBackend::~ToolkitBackend() {
    App().SetBackend(previous_backend_);
    find_form_.reset();
    for (auto& [window, mirror] : mirrors_) toolkit_->DestroyWindow(mirror.window);
    toolkit_->SetEvents(nullptr);
}

int ToolkitBackend::ToolkitWindowOf(const Window& window) const {
    auto it = mirrors_.find(&window);
    return it == mirrors_.end() ? 0 : it->second.window;
}

ToolkitWindowSpec ToolkitBackend::SpecOf(const Window& window) const {
    ToolkitWindowSpec spec;
    spec.title = window.caption;
    spec.width = static_cast<int>(window.client_width * scale_);
    spec.height = static_cast<int>(window.client_height * scale_);
    spec.min_width = static_cast<int>(window.min_width * scale_);
    spec.min_height = static_cast<int>(window.min_height * scale_);
    spec.resizable = window.border_style == BorderStyle::Sizeable ||
                     window.border_style == BorderStyle::SizeToolWin;
    spec.owner = window.owner ? ToolkitWindowOf(*window.owner) : 0;
    spec.modal = window.IsModal();
    spec.left = window.left;
    spec.top = window.top;
    spec.centered = window.position != Position::Designed;
    return spec;
}

ToolkitBackend::Mirror& ToolkitBackend::Ensure(Window& window) {
    auto it = mirrors_.find(&window);
    if (it != mirrors_.end()) return it->second;
    Mirror& mirror = mirrors_[&window];
    mirror.window = toolkit_->CreateWindow(SpecOf(window));
    return mirror;
}

void ToolkitBackend::Forget(const Window* window) {
    auto it = mirrors_.find(window);
    if (it == mirrors_.end()) return;
    toolkit_->DestroyWindow(it->second.window);
    mirrors_.erase(it);
}

void ToolkitBackend::SyncWindow(Window& window, Mirror& mirror) {
    toolkit_->UpdateWindow(mirror.window, SpecOf(window));
    const std::vector<Control*> controls = window.Controls();
    if (controls != mirror.controls) {
        for (auto it = mirror.widgets.begin(); it != mirror.widgets.end();) {
            if (std::find(controls.begin(), controls.end(), it->first) == controls.end()) {
                WidgetState gone;
                gone.visible = false;
                toolkit_->UpdateWidget(it->second, gone);
                mirror.shown.erase(it->second);
                it = mirror.widgets.erase(it);
            } else {
                ++it;
            }
        }
        // Containers first: what they hold is drawn above them.
        for (bool containers : {true, false}) {
            for (Control* c : controls) {
                std::optional<WidgetKind> kind = WidgetKindOf(*c);
                if (!kind || mirror.widgets.count(c) || IsContainerKind(*kind) != containers)
                    continue;
                mirror.widgets[c] = toolkit_->CreateWidget(mirror.window, *kind);
            }
        }
        mirror.controls = controls;
    }
    const std::map<const Control*, Rect> rects = ComputeLayout(window, scale_);
    for (Control* c : controls) {
        auto w = mirror.widgets.find(c);
        if (w == mirror.widgets.end()) continue;
        auto r = rects.find(c);
        WidgetState state = StateOf(*c, r == rects.end() ? Rect{} : r->second, scale_);
        auto& shown = mirror.shown[w->second];
        if (shown == state) continue;
        toolkit_->UpdateWidget(w->second, state);
        shown = std::move(state);
    }
}

void ToolkitBackend::Sync() {
    if (syncing_) return;
    syncing_ = true;
    if (find_form_ && find_form_->owner && !Alive(find_form_->owner)) find_form_.reset();
    std::vector<const Window*> windows;
    for (const auto& [window, mirror] : mirrors_) windows.push_back(window);
    for (const Window* window : windows) {
        if (!Alive(window)) {
            Forget(window);
            continue;
        }
        Guarded([&] { SyncWindow(*const_cast<Window*>(window), mirrors_.at(window)); });
    }
    syncing_ = false;
}

ToolkitBackend::Target ToolkitBackend::Find(int widget) const {
    for (const auto& [window, mirror] : mirrors_) {
        for (const auto& [control, number] : mirror.widgets) {
            if (number != widget) continue;
            if (!Alive(window)) return {};
            Window* w = const_cast<Window*>(window);
            const std::vector<Control*> live = w->Controls();
            Control* c = const_cast<Control*>(control);
            if (std::find(live.begin(), live.end(), c) == live.end()) return {};
            return {w, c};
        }
    }
    return {};
}

Window* ToolkitBackend::FindWindow(int toolkit_window) const {
    for (const auto& [window, mirror] : mirrors_)
        if (mirror.window == toolkit_window && Alive(window)) return const_cast<Window*>(window);
    return nullptr;
}

std::vector<std::string> ToolkitBackend::ClippedControls(const Window& window) {
    std::vector<std::string> names;
    auto it = mirrors_.find(&window);
    if (it == mirrors_.end()) return names;
    for (int widget : toolkit_->ClippedWidgets(it->second.window))
        for (const auto& [control, number] : it->second.widgets)
            if (number == widget) names.push_back(control->Name());
    return names;
}

bool ToolkitBackend::SaveScreenshot(const Window& window, const std::string& path) {
    const int w = ToolkitWindowOf(window);
    return w != 0 && toolkit_->SavePng(w, path);
}

void ToolkitBackend::Turn(int timeout_ms) {
    toolkit_->Iterate(timeout_ms);
    App().ProcessMessages();
    Sync();
}

void ToolkitBackend::WindowShown(Window& window, bool) {
    Mirror& mirror = Ensure(window);
    SyncWindow(window, mirror);
    toolkit_->ShowWindow(mirror.window, true);
}

void ToolkitBackend::WindowHidden(Window& window) {
    auto it = mirrors_.find(&window);
    if (it != mirrors_.end()) toolkit_->ShowWindow(it->second.window, false);
}

ModalResult ToolkitBackend::RunModal(Window& window) {
    bool ready = !on_modal_ready;
    Sync();
    for (;;) {
        if (!Alive(&window)) return ModalResult::Cancel;
        if (window.GetModalResult() != ModalResult::None && window.ModalDone()) break;
        if (!ready && toolkit_->Settled(ToolkitWindowOf(window))) {
            ready = true;
            on_modal_ready(window);
            Sync();
            continue;
        }
        Turn(10);
    }
    return window.GetModalResult();
}

MsgResult ToolkitBackend::ShowMessageBox(const MessageBoxRequest& request) {
    std::unique_ptr<Window> form = MakeMessageForm(request);
    return MessageFormAnswer(request, form->ShowModal());
}

bool ToolkitBackend::RunFileDialog(FileDialog& dialog) {
    ChooserRequest request;
    request.kind = dialog.kind == FileDialogKind::Save ? ChooserKind::Save : ChooserKind::Open;
    request.title = dialog.title;
    request.folder = dialog.initial_dir;
    request.file_name = dialog.file_name;
    request.filters = Filters(dialog.filter);
    request.owner = dialog.owner ? ToolkitWindowOf(*dialog.owner) : 0;
    std::optional<std::string> chosen = toolkit_->RunChooser(request);
    if (!chosen) return false;
    std::filesystem::path path(*chosen);
    if (dialog.kind == FileDialogKind::Save && !path.has_extension() && !dialog.default_ext.empty())
        path += "." + dialog.default_ext;
    dialog.file_name = path.string();
    return true;
}

// Printing goes through no toolkit yet: the print dialog is cancelled, so nothing claims to
// have printed.
bool ToolkitBackend::RunPrintDialog(PrintDialog&) { return false; }

void ToolkitBackend::RunFindDialog(FindDialog& dialog) {
    find_form_ = MakeFindForm(dialog);
    find_form_->Show();
}

bool ToolkitBackend::RunInputQuery(std::string_view caption, std::string_view prompt,
                                   std::string& value) {
    return AskText(caption, prompt, value, false);
}

bool ToolkitBackend::RunSecretQuery(std::string_view caption, std::string_view prompt,
                                    std::string& value) {
    return AskText(caption, prompt, value, true);
}

std::optional<std::string> ToolkitBackend::RunFolderBrowser(std::string_view title,
                                                            std::string_view start_dir) {
    ChooserRequest request;
    request.kind = ChooserKind::Folder;
    request.title = title;
    request.folder = start_dir;
    if (const Window* active = App().ActiveWindow()) request.owner = ToolkitWindowOf(*active);
    return toolkit_->RunChooser(request);
}

void ToolkitBackend::ShowPopupMenu(PopupMenu& menu, Point at) {
    Window& window = menu.OwnerWindow();
    const int tk = ToolkitWindowOf(window);
    if (tk == 0) return;
    std::vector<MenuItem*> items;
    std::vector<std::string> texts;
    std::vector<bool> enabled;
    CollectMenu(menu.Items(), 0, items, texts, enabled);
    const Point local{static_cast<int>((at.x - window.left) * scale_),
                      static_cast<int>((at.y - window.top) * scale_)};
    std::optional<int> chosen = toolkit_->RunMenu(tk, local, texts, enabled);
    if (chosen && *chosen >= 0 && *chosen < static_cast<int>(items.size()))
        Guarded([&] { items[static_cast<std::size_t>(*chosen)]->Click(); });
    Sync();
}

void ToolkitBackend::SetClipboardText(std::string_view text) {
    toolkit_->SetClipboard(std::string(text));
}

std::string ToolkitBackend::ClipboardText() { return toolkit_->Clipboard(); }

std::vector<Rect> ToolkitBackend::MonitorWorkAreas() { return toolkit_->WorkAreas(); }

Point ToolkitBackend::PointerPos() { return toolkit_->Pointer(); }

void ToolkitBackend::SetCursor(Cursor cursor) {
    toolkit_->SetBusyCursor(cursor == Cursor::HourGlass);
}

void ToolkitBackend::Beep() { toolkit_->Beep(); }

void ToolkitBackend::Print(std::string_view, std::string_view, int, int) {}

void ToolkitBackend::Navigate(WebView& view, std::string_view url) {
    auto it = mirrors_.find(&view.OwnerWindow());
    if (it == mirrors_.end()) return;
    auto w = it->second.widgets.find(&view);
    if (w != it->second.widgets.end()) toolkit_->Navigate(w->second, std::string(url));
}

void ToolkitBackend::Clicked(int widget) {
    const Target t = Find(widget);
    auto* button = dynamic_cast<Button*>(t.control);
    if (!button || !button->Usable()) return;
    Guarded([&] {
        // The focus moves first: a refused exit of the focused control cancels the click.
        if (!button->Focused() && button->CanFocus() && !button->SetFocus()) return;
        button->Click();
    });
    Sync();
}

void ToolkitBackend::Toggled(int widget, bool checked) {
    const Target t = Find(widget);
    if (auto* box = dynamic_cast<CheckBox*>(t.control)) Guarded([&] { box->SetChecked(checked); });
    Sync();
}

void ToolkitBackend::TextEdited(int widget, const std::string& text) {
    const Target t = Find(widget);
    if (auto* edit = dynamic_cast<Edit*>(t.control); edit && !edit->read_only)
        Guarded([&] { edit->SetText(text); });
    Sync();
}

void ToolkitBackend::RowSelected(int widget, int row) {
    const Target t = Find(widget);
    Guarded([&] {
        if (auto* list = dynamic_cast<ListBox*>(t.control)) {
            if (row != list->ItemIndex()) list->Select(row);
        } else if (auto* tree = dynamic_cast<TreeView*>(t.control)) {
            const std::vector<TreeNode*> nodes = ShownNodes(*tree);
            if (row >= 0 && row < static_cast<int>(nodes.size()))
                tree->Select(nodes[static_cast<std::size_t>(row)]);
        } else if (auto* grid = dynamic_cast<DataGrid*>(t.control)) {
            if (row != grid->CurrentRow()) grid->SelectRow(row);
        }
    });
    Sync();
}

void ToolkitBackend::RowActivated(int widget, int row) {
    RowSelected(widget, row);
    const Target t = Find(widget);
    Guarded([&] {
        if (auto* list = dynamic_cast<ListBox*>(t.control)) {
            list->DblClick();
        } else if (auto* tree = dynamic_cast<TreeView*>(t.control)) {
            if (TreeNode* node = tree->Selected(); node && node->HasChildren())
                node->ToggleExpanded();
            tree->DblClick();
        } else if (auto* grid = dynamic_cast<DataGrid*>(t.control)) {
            grid->DblClick();
        }
    });
    Sync();
}

void ToolkitBackend::TabChosen(int widget, int tab) {
    const Target t = Find(widget);
    Guarded([&] {
        if (auto* pages = dynamic_cast<PageControl*>(t.control)) {
            std::vector<TabSheet*> shown;
            for (TabSheet* p : pages->Pages())
                if (p->tab_visible) shown.push_back(p);
            if (tab >= 0 && tab < static_cast<int>(shown.size()))
                pages->SetActivePage(shown[static_cast<std::size_t>(tab)]);
        } else if (auto* tabs = dynamic_cast<TabControl*>(t.control)) {
            tabs->SetTabIndex(tab);
        }
    });
    Sync();
}

void ToolkitBackend::LinkClicked(int widget, const std::string& url) {
    const Target t = Find(widget);
    if (auto* view = dynamic_cast<HtmlView*>(t.control)) Guarded([&] { view->ClickLink(url); });
    Sync();
}

void ToolkitBackend::FocusEntered(int widget) {
    const Target t = Find(widget);
    if (!t.control || t.control->Focused()) return;
    Guarded([&] {
        if (t.window->FocusControl(t.control)) return;
        // Refused: the focus goes back to the control that kept it.
        if (Control* kept = t.window->ActiveControl()) {
            auto& widgets = mirrors_.at(t.window).widgets;
            if (auto w = widgets.find(kept); w != widgets.end()) toolkit_->Focus(w->second);
        }
    });
    Sync();
}

void ToolkitBackend::CloseRequested(int window) {
    if (Window* w = FindWindow(window)) Guarded([&] { w->Close(); });
    Sync();
}

void ToolkitBackend::PageLoaded(int widget) {
    const Target t = Find(widget);
    if (auto* view = dynamic_cast<WebView*>(t.control)) Guarded([&] { view->DocumentComplete(); });
    Sync();
}

void ToolkitBackend::KeyPressed(int window, int virtual_key, ShiftState shift) {
    if (Window* w = FindWindow(window)) {
        int key = virtual_key;
        Guarded([&] { w->KeyDown(key, shift); });
    }
    Sync();
}

}  // namespace qo::platform::ui
