#include "platform/ui/gtk/gtk_toolkit.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/gtk/gtk_handles.h"

namespace qo::platform::ui::gtk {

namespace {

// Pages are shown as given: no script, nothing fetched, links handed to the model.
constexpr const char* kHtmlPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:";

// The address a page is shown under: a link relative to it comes back to the model as written.
constexpr std::string_view kPageBase = "qo-page:///";

constexpr double kDesignPx = 13.0;

// How a page view draws a page that brings no style of its own: the design's font, small
// margins (the views are labels as often as pages).
constexpr const char* kHtmlStyle =
    "body { margin: 3px; font-family: Arial, 'Liberation Sans', sans-serif; font-size: 13px; }"
    "pre, code, tt { font-family: 'Courier New', 'Liberation Mono', monospace; }";

// Buttons, entries and frames as compact as the design's controls.
constexpr const char* kCompactCss =
    "button { padding: 0 6px; min-height: 0; min-width: 0; }"
    "entry { padding: 0 4px; min-height: 0; }"
    "checkbutton { padding: 0; min-height: 0; }"
    "checkbutton check { margin: 0 4px 0 0; min-width: 13px; min-height: 13px; }"
    "frame > label { margin: 0 4px; }"
    "frame.qo-panel { border-color: #d0d0d0; }"
    "notebook > header tab { padding: 2px 8px; min-height: 0; }"
    "list row { padding: 0 2px; min-height: 0; }"
    "label.qo-cell { padding: 1px 3px; border-right: 1px solid #c0c0c0;"
    " border-bottom: 1px solid #c0c0c0; }"
    "label.qo-title { background-color: #e8e8e8; font-weight: bold; }";

// A colour of the model (0x00BBGGRR; system colours carry a top byte) as CSS, or empty.
std::string CssColor(Color c) {
    if (c == 0xFF000005u) return "#ffffff";  // window
    if (c == 0xFF00000Du) return "#3584e4";  // highlight
    if (c == 0xFF00000Eu) return "#ffffff";  // highlight text
    if ((c & 0xFF000000u) != 0) return "";
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

std::string Escaped(const std::string& text) {
    GCharPtr e(g_markup_escape_text(text.c_str(), -1));
    return e.get();
}

struct WindowRec {
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
    ToolkitWindowSpec spec;
    bool shown = false;
};

struct WidgetRec {
    int window = 0;
    WidgetKind kind = WidgetKind::Panel;
    GtkWidget* outer = nullptr;    // what the window's fixed area holds
    GtkWidget* inner = nullptr;    // what carries the contents
    GtkWidget* caption = nullptr;  // an edit's caption
    WidgetState state;
    GObjectPtr<GtkCssProvider> css;
    bool placed = false;
    bool loading = false;
};

class GtkToolkit;

struct SignalTarget {
    GtkToolkit* toolkit;
    int id;
};

class GtkToolkit : public Toolkit {
public:
    GtkToolkit() {
        GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
        gtk_css_provider_load_from_data(css.get(), kCompactCss, -1);
        gtk_style_context_add_provider_for_display(gdk_display_get_default(),
                                                   GTK_STYLE_PROVIDER(css.get()),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        const double px = FontPixels();
        scale_ = std::clamp(px / kDesignPx, 1.0, 3.0);
        char font_css[160];
        std::snprintf(font_css, sizeof font_css,
                      "window.qo-window, window.qo-window * { font-family: Arial, \"Liberation "
                      "Sans\", sans-serif; font-size: %.1fpx; }",
                      kDesignPx * scale_);
        GObjectPtr<GtkCssProvider> font(gtk_css_provider_new());
        gtk_css_provider_load_from_data(font.get(), font_css, -1);
        gtk_style_context_add_provider_for_display(gdk_display_get_default(),
                                                   GTK_STYLE_PROVIDER(font.get()),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }

    ~GtkToolkit() override {
        for (auto& [id, w] : windows_) gtk_window_destroy(GTK_WINDOW(w.window));
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        for (SignalTarget* t : targets_) delete t;
    }

    void SetEvents(ToolkitEvents* events) override { events_ = events; }
    double FontScale() override { return scale_; }

    int CreateWindow(const ToolkitWindowSpec& spec) override {
        const int id = next_++;
        WindowRec& w = windows_[id];
        w.window = gtk_window_new();
        gtk_widget_add_css_class(w.window, "qo-window");
        w.fixed = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(w.window), w.fixed);
        // A title bar of its own, so the caption shows with or without a window manager.
        gtk_window_set_titlebar(GTK_WINDOW(w.window), gtk_header_bar_new());
        g_signal_connect(w.window, "close-request", G_CALLBACK(OnCloseRequest), Target(id));
        GtkEventController* keys = gtk_event_controller_key_new();
        gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
        g_signal_connect(keys, "key-pressed", G_CALLBACK(OnKey), Target(id));
        gtk_widget_add_controller(w.window, keys);
        Apply(w, spec, true);
        return id;
    }

    void UpdateWindow(int window, const ToolkitWindowSpec& spec) override {
        auto it = windows_.find(window);
        if (it != windows_.end() && !(it->second.spec == spec)) Apply(it->second, spec, false);
    }

    void ShowWindow(int window, bool shown) override {
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        it->second.shown = shown;
        gtk_widget_set_visible(it->second.window, shown);
        if (shown) gtk_window_present(GTK_WINDOW(it->second.window));
        quiet_turns_ = 0;
    }

    void DestroyWindow(int window) override {
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        for (auto w = widgets_.begin(); w != widgets_.end();)
            w = w->second.window == window ? widgets_.erase(w) : std::next(w);
        gtk_window_destroy(GTK_WINDOW(it->second.window));
        windows_.erase(it);
    }

    int CreateWidget(int window, WidgetKind kind) override {
        const int id = next_++;
        WidgetRec& w = widgets_[id];
        w.window = window;
        w.kind = kind;
        Build(id, w);
        char name[24];
        std::snprintf(name, sizeof name, "qo%d", id);
        gtk_widget_set_name(w.outer, name);
        gtk_widget_set_visible(w.outer, FALSE);
        gtk_fixed_put(GTK_FIXED(windows_.at(window).fixed), w.outer, 0, 0);
        GtkEventController* focus = gtk_event_controller_focus_new();
        g_signal_connect(focus, "enter", G_CALLBACK(OnFocusEnter), Target(id));
        gtk_widget_add_controller(w.inner, focus);
        return id;
    }

    void UpdateWidget(int widget, const WidgetState& s) override {
        auto it = widgets_.find(widget);
        if (it == widgets_.end()) return;
        WidgetRec& w = it->second;
        updating_ = true;
        Place(w, s);
        Fill(widget, w, s);
        Style(w, s);
        w.state = s;
        w.placed = true;
        updating_ = false;
        quiet_turns_ = 0;
    }

    void Focus(int widget) override {
        auto it = widgets_.find(widget);
        if (it != widgets_.end()) gtk_widget_grab_focus(it->second.inner);
    }

    void Iterate(int timeout_ms) override {
        bool fired = false;
        const guint source = g_timeout_add(
            static_cast<guint>(std::max(timeout_ms, 1)),
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &fired);
        ++iterating_;
        g_main_context_iteration(nullptr, TRUE);
        if (!fired) g_source_remove(source);
        for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        --iterating_;
        ++quiet_turns_;
    }

    bool Settled(int window) override {
        auto it = windows_.find(window);
        if (it == windows_.end() || !gtk_widget_get_mapped(it->second.window)) return false;
        for (const auto& [id, w] : widgets_)
            if (w.window == window && w.loading && w.state.visible) return false;
        return quiet_turns_ >= 40;
    }

    bool SavePng(int window, const std::string& path) override {
        auto it = windows_.find(window);
        if (it == windows_.end()) return false;
        // A window that has not finished its first frame draws nothing yet: try a few frames.
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (SaveDrawn(it->second.window, path)) return true;
            Iterate(20);
        }
        return false;
    }

    std::vector<int> ClippedWidgets(int window) override {
        std::vector<int> out;
        for (const auto& [id, w] : widgets_) {
            if (w.window != window || !w.state.visible || !gtk_widget_get_mapped(w.outer)) continue;
            if (w.kind != WidgetKind::Label && w.kind != WidgetKind::Button &&
                w.kind != WidgetKind::CheckBox && w.kind != WidgetKind::Edit &&
                w.kind != WidgetKind::GroupBox)
                continue;
            const int width = w.state.rect.Width();
            const int height = w.state.rect.Height();
            int min_w = 0, nat_w = 0, min_h = 0, nat_h = 0;
            gtk_widget_measure(w.outer, GTK_ORIENTATION_HORIZONTAL, -1, &min_w, &nat_w, nullptr,
                               nullptr);
            gtk_widget_measure(w.outer, GTK_ORIENTATION_VERTICAL, std::max(width, min_w), &min_h,
                               &nat_h, nullptr, nullptr);
            // A label wraps and an edit scrolls, so they need only their height; the others
            // need their natural width.
            const bool wide_enough = w.kind == WidgetKind::Label ||
                                             w.kind == WidgetKind::GroupBox ||
                                             w.kind == WidgetKind::Edit
                                         ? min_w <= width + 1
                                         : nat_w <= width + 1;
            if (!wide_enough || min_h > height + 1) out.push_back(id);
        }
        return out;
    }

    std::optional<int> RunMenu(int window, Point at, const std::vector<std::string>& items,
                               const std::vector<bool>& enabled) override {
        auto it = windows_.find(window);
        if (it == windows_.end()) return std::nullopt;
        GtkWidget* popover = gtk_popover_new();
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_popover_set_child(GTK_POPOVER(popover), box);
        gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
        gtk_widget_set_parent(popover, it->second.fixed);
        struct State {
            std::optional<int> chosen;
            bool closed = false;
        } state;
        for (std::size_t i = 0; i < items.size(); ++i) {
            GtkWidget* b = gtk_button_new_with_mnemonic(items[i].c_str());
            gtk_button_set_has_frame(GTK_BUTTON(b), FALSE);
            gtk_widget_set_halign(gtk_button_get_child(GTK_BUTTON(b)), GTK_ALIGN_START);
            gtk_widget_set_sensitive(b, i < enabled.size() && enabled[i]);
            g_object_set_data(G_OBJECT(b), "qo-index", GINT_TO_POINTER(static_cast<int>(i)));
            g_object_set_data(G_OBJECT(b), "qo-popover", popover);
            g_signal_connect(
                b, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer data) {
                    auto* s = static_cast<State*>(data);
                    s->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "qo-index"));
                    gtk_popover_popdown(
                        GTK_POPOVER(g_object_get_data(G_OBJECT(button), "qo-popover")));
                }),
                &state);
            gtk_box_append(GTK_BOX(box), b);
        }
        g_signal_connect(popover, "closed", G_CALLBACK(+[](GtkPopover*, gpointer data) {
                             static_cast<State*>(data)->closed = true;
                         }),
                         &state);
        GdkRectangle point{at.x, at.y, 1, 1};
        gtk_popover_set_pointing_to(GTK_POPOVER(popover), &point);
        gtk_popover_popup(GTK_POPOVER(popover));
        while (!state.closed) g_main_context_iteration(nullptr, TRUE);
        g_signal_handlers_disconnect_by_data(popover, &state);
        gtk_widget_unparent(popover);
        return state.chosen;
    }

    std::optional<std::string> RunChooser(const ChooserRequest& request) override {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        const GtkFileChooserAction action =
            request.kind == ChooserKind::Save     ? GTK_FILE_CHOOSER_ACTION_SAVE
            : request.kind == ChooserKind::Folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
        const char* accept = request.kind == ChooserKind::Save     ? "_Zapisz"
                             : request.kind == ChooserKind::Folder ? "_Wybierz"
                                                                   : "_Otwórz";
        GtkWindow* owner = nullptr;
        if (auto it = windows_.find(request.owner); it != windows_.end())
            owner = GTK_WINDOW(it->second.window);
        GtkWidget* dialog =
            gtk_file_chooser_dialog_new(request.title.c_str(), owner, action, "_Anuluj",
                                        GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (!request.folder.empty()) {
            GObjectPtr<GFile> folder(g_file_new_for_path(request.folder.c_str()));
            gtk_file_chooser_set_current_folder(chooser, folder.get(), nullptr);
        }
        if (request.kind == ChooserKind::Save && !request.file_name.empty()) {
            GCharPtr base(g_path_get_basename(request.file_name.c_str()));
            gtk_file_chooser_set_current_name(chooser, base.get());
        }
        for (const auto& [description, patterns] : request.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, description.c_str());
            std::size_t start = 0;
            while (start <= patterns.size()) {
                std::size_t end = patterns.find(';', start);
                if (end == std::string::npos) end = patterns.size();
                gtk_file_filter_add_pattern(filter, patterns.substr(start, end - start).c_str());
                start = end + 1;
            }
            gtk_file_chooser_add_filter(chooser, filter);
            g_object_unref(filter);
        }
        int response = 0;
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, int r, gpointer data) {
                             *static_cast<int*>(data) = r == 0 ? GTK_RESPONSE_CANCEL : r;
                         }),
                         &response);
        gtk_widget_show(dialog);
        while (response == 0) g_main_context_iteration(nullptr, TRUE);
        std::optional<std::string> chosen;
        if (response == GTK_RESPONSE_ACCEPT) {
            GObjectPtr<GFile> file(gtk_file_chooser_get_file(chooser));
            if (file) {
                GCharPtr path(g_file_get_path(file.get()));
                if (path) chosen = path.get();
            }
        }
        g_signal_handlers_disconnect_by_data(dialog, &response);
        gtk_window_destroy(GTK_WINDOW(dialog));
        G_GNUC_END_IGNORE_DEPRECATIONS
        return chosen;
    }

    void SetClipboard(const std::string& text) override {
        gdk_clipboard_set_text(gdk_display_get_clipboard(gdk_display_get_default()), text.c_str());
    }

    std::string Clipboard() override {
        struct Read {
            bool done = false;
            std::string text;
        } read;
        gdk_clipboard_read_text_async(
            gdk_display_get_clipboard(gdk_display_get_default()), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* r = static_cast<Read*>(data);
                GCharPtr text(
                    gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr));
                if (text) r->text = text.get();
                r->done = true;
            },
            &read);
        while (!read.done) g_main_context_iteration(nullptr, TRUE);
        return read.text;
    }

    std::vector<Rect> WorkAreas() override {
        std::vector<Rect> out;
        GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
        for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
            GObjectPtr<GdkMonitor> m(GDK_MONITOR(g_list_model_get_item(monitors, i)));
            GdkRectangle g;
            gdk_monitor_get_geometry(m.get(), &g);
            out.push_back({g.x, g.y, g.x + g.width, g.y + g.height});
        }
        if (out.empty()) out.push_back({0, 0, 1920, 1040});
        return out;
    }

    // GTK 4 does not tell where the pointer is on the screen.
    Point Pointer() override { return {}; }

    void SetBusyCursor(bool busy) override {
        for (auto& [id, w] : windows_)
            gtk_widget_set_cursor_from_name(w.window, busy ? "wait" : nullptr);
    }

    void Beep() override { gdk_display_beep(gdk_display_get_default()); }

    void Navigate(int widget, const std::string& url) override {
        auto it = widgets_.find(widget);
        if (it == widgets_.end() || it->second.kind != WidgetKind::Web) return;
        it->second.loading = true;
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(it->second.inner), url.c_str());
    }

private:
    static bool SaveDrawn(GtkWidget* widget, const std::string& path) {
        const int width = gtk_widget_get_width(widget);
        const int height = gtk_widget_get_height(widget);
        GtkNative* native = gtk_widget_get_native(widget);
        if (width <= 0 || height <= 0 || !native || !gtk_native_get_renderer(native)) return false;
        GObjectPtr<GdkPaintable> paintable(gtk_widget_paintable_new(widget));
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable.get(), GDK_SNAPSHOT(snapshot), width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        if (!node) return false;
        graphene_rect_t area =
            GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
        GObjectPtr<GdkTexture> texture(
            gsk_renderer_render_texture(gtk_native_get_renderer(native), node, &area));
        gsk_render_node_unref(node);
        return texture && gdk_texture_save_to_png(texture.get(), path.c_str());
    }

    static double FontPixels() {
        GtkSettings* settings = gtk_settings_get_default();
        GCharPtr name;
        if (settings) {
            char* font = nullptr;
            g_object_get(settings, "gtk-font-name", &font, nullptr);
            name.reset(font);
        }
        if (!name) return kDesignPx;
        PangoFontDescription* d = pango_font_description_from_string(name.get());
        const int size = pango_font_description_get_size(d);
        const bool absolute = pango_font_description_get_size_is_absolute(d);
        pango_font_description_free(d);
        if (size <= 0) return kDesignPx;
        const double value = static_cast<double>(size) / PANGO_SCALE;
        return absolute ? value : value * 96.0 / 72.0;
    }

    SignalTarget* Target(int id) {
        targets_.push_back(new SignalTarget{this, id});
        return targets_.back();
    }

    void Apply(WindowRec& w, const ToolkitWindowSpec& spec, bool first) {
        GtkWindow* window = GTK_WINDOW(w.window);
        gtk_window_set_title(window, spec.title.c_str());
        // The designed client area is what the controls were placed in.
        gtk_widget_set_size_request(w.fixed, spec.width, spec.height);
        gtk_window_set_resizable(window, FALSE);
        gtk_window_set_modal(window, spec.modal);
        GtkWindow* owner = nullptr;
        if (auto it = windows_.find(spec.owner); spec.owner != 0 && it != windows_.end())
            owner = GTK_WINDOW(it->second.window);
        if (first || spec.owner != w.spec.owner) gtk_window_set_transient_for(window, owner);
        w.spec = spec;
    }

    void Build(int id, WidgetRec& w) {
        switch (w.kind) {
            case WidgetKind::Label:
                w.outer = w.inner = gtk_label_new(nullptr);
                gtk_label_set_xalign(GTK_LABEL(w.inner), 0);
                gtk_label_set_yalign(GTK_LABEL(w.inner), 0);
                gtk_label_set_wrap(GTK_LABEL(w.inner), TRUE);
                gtk_label_set_wrap_mode(GTK_LABEL(w.inner), PANGO_WRAP_WORD_CHAR);
                break;
            // Panels and group boxes only draw: what they hold lies above them and takes the
            // pointer.
            case WidgetKind::Panel:
                w.outer = gtk_frame_new(nullptr);
                w.inner = gtk_label_new(nullptr);
                gtk_frame_set_child(GTK_FRAME(w.outer), w.inner);
                gtk_widget_add_css_class(w.outer, "qo-panel");
                gtk_widget_set_can_target(w.outer, FALSE);
                break;
            case WidgetKind::GroupBox:
                w.outer = w.inner = gtk_frame_new(nullptr);
                gtk_widget_set_can_target(w.outer, FALSE);
                break;
            case WidgetKind::Edit:
                // A box, so that an edit with a caption of its own shows it above.
                w.outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
                w.caption = gtk_label_new(nullptr);
                gtk_label_set_xalign(GTK_LABEL(w.caption), 0);
                gtk_box_append(GTK_BOX(w.outer), w.caption);
                w.inner = gtk_entry_new();
                gtk_widget_set_vexpand(w.inner, TRUE);
                gtk_box_append(GTK_BOX(w.outer), w.inner);
                // As wide as its place, not as the toolkit's default width in characters.
                gtk_editable_set_width_chars(GTK_EDITABLE(w.inner), 1);
                g_signal_connect(w.inner, "changed", G_CALLBACK(OnEntryChanged), Target(id));
                break;
            case WidgetKind::Memo: {
                w.outer = gtk_scrolled_window_new();
                w.inner = gtk_text_view_new();
                gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(w.inner), GTK_WRAP_WORD_CHAR);
                gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(w.outer), w.inner);
                gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(w.outer), TRUE);
                GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.inner));
                g_signal_connect(buffer, "changed", G_CALLBACK(OnBufferChanged), Target(id));
                break;
            }
            case WidgetKind::CheckBox:
                w.outer = w.inner = gtk_check_button_new();
                g_signal_connect(w.inner, "toggled", G_CALLBACK(OnToggled), Target(id));
                break;
            case WidgetKind::Button:
                w.outer = w.inner = gtk_button_new();
                g_signal_connect(w.inner, "clicked", G_CALLBACK(OnClicked), Target(id));
                break;
            case WidgetKind::List:
                w.outer = gtk_scrolled_window_new();
                w.inner = gtk_list_box_new();
                gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(w.inner), FALSE);
                gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(w.outer), w.inner);
                gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(w.outer), TRUE);
                g_signal_connect(w.inner, "row-selected", G_CALLBACK(OnRowSelected), Target(id));
                g_signal_connect(w.inner, "row-activated", G_CALLBACK(OnRowActivated), Target(id));
                break;
            case WidgetKind::Grid:
                w.outer = gtk_scrolled_window_new();
                w.inner = gtk_grid_new();
                gtk_widget_set_valign(w.inner, GTK_ALIGN_START);
                gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(w.outer), w.inner);
                gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(w.outer), TRUE);
                break;
            case WidgetKind::Html:
            case WidgetKind::Web: {
                const bool page = w.kind == WidgetKind::Html;
                GtkWidget* view = page ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                                                 "default-content-security-policy",
                                                                 kHtmlPolicy, nullptr))
                                       : webkit_web_view_new();
                if (page) {
                    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
                        kHtmlStyle, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                        WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
                    webkit_user_content_manager_add_style_sheet(
                        webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view)), sheet);
                    webkit_user_style_sheet_unref(sheet);
                }
                WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
                webkit_settings_set_enable_javascript(settings, FALSE);
                webkit_settings_set_enable_javascript_markup(settings, FALSE);
                webkit_settings_set_default_font_family(settings, "Arial");
                webkit_settings_set_default_font_size(
                    settings, static_cast<guint32>(webkit_settings_font_size_to_pixels(10)));
                g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), Target(id));
                g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), Target(id));
                w.outer = gtk_frame_new(nullptr);
                gtk_frame_set_child(GTK_FRAME(w.outer), view);
                w.inner = view;
                break;
            }
            case WidgetKind::Tabs:
                w.outer = w.inner = gtk_notebook_new();
                g_signal_connect(w.inner, "switch-page", G_CALLBACK(OnSwitchPage), Target(id));
                break;
        }
    }

    void Place(WidgetRec& w, const WidgetState& s) {
        GtkFixed* fixed = GTK_FIXED(windows_.at(w.window).fixed);
        if (!w.placed || !(s.rect == w.state.rect)) {
            gtk_fixed_move(fixed, w.outer, s.rect.left, s.rect.top);
            gtk_widget_set_size_request(w.outer, std::max(s.rect.Width(), 1),
                                        std::max(s.rect.Height(), 1));
        }
        gtk_widget_set_visible(w.outer, s.visible);
        gtk_widget_set_sensitive(w.outer, s.enabled);
        gtk_widget_set_tooltip_text(w.outer, s.hint.empty() ? nullptr : s.hint.c_str());
    }

    void Fill(int id, WidgetRec& w, const WidgetState& s) {
        const bool first = !w.placed;
        const WidgetState& old = w.state;
        switch (w.kind) {
            case WidgetKind::Label:
                if (first || s.text != old.text)
                    gtk_label_set_text_with_mnemonic(GTK_LABEL(w.inner), s.text.c_str());
                break;
            case WidgetKind::Panel:
                if (first || s.text != old.text)
                    gtk_label_set_text_with_mnemonic(GTK_LABEL(w.inner), s.text.c_str());
                break;
            case WidgetKind::GroupBox:
                if (first || s.text != old.text)
                    gtk_frame_set_label(GTK_FRAME(w.inner), s.text.c_str());
                break;
            case WidgetKind::Edit:
                if (s.text != gtk_editable_get_text(GTK_EDITABLE(w.inner)))
                    gtk_editable_set_text(GTK_EDITABLE(w.inner), s.text.c_str());
                gtk_editable_set_editable(GTK_EDITABLE(w.inner), !s.read_only);
                gtk_entry_set_visibility(GTK_ENTRY(w.inner), !s.masked);
                if (first || s.label != old.label) {
                    gtk_label_set_text_with_mnemonic(GTK_LABEL(w.caption), s.label.c_str());
                    gtk_label_set_mnemonic_widget(GTK_LABEL(w.caption), w.inner);
                    gtk_widget_set_visible(w.caption, !s.label.empty());
                }
                break;
            case WidgetKind::Memo: {
                GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.inner));
                GtkTextIter a, b;
                gtk_text_buffer_get_bounds(buffer, &a, &b);
                GCharPtr now(gtk_text_buffer_get_text(buffer, &a, &b, FALSE));
                if (s.text != now.get()) gtk_text_buffer_set_text(buffer, s.text.c_str(), -1);
                gtk_text_view_set_editable(GTK_TEXT_VIEW(w.inner), !s.read_only);
                break;
            }
            case WidgetKind::CheckBox:
                if (first || s.text != old.text)
                    gtk_check_button_set_label(GTK_CHECK_BUTTON(w.inner), s.text.c_str());
                gtk_check_button_set_use_underline(GTK_CHECK_BUTTON(w.inner), TRUE);
                gtk_check_button_set_active(GTK_CHECK_BUTTON(w.inner), s.checked);
                break;
            case WidgetKind::Button:
                if (first || s.text != old.text) {
                    gtk_button_set_label(GTK_BUTTON(w.inner), s.text.c_str());
                    gtk_button_set_use_underline(GTK_BUTTON(w.inner), TRUE);
                }
                if (s.is_default) {
                    GtkWidget* window = windows_.at(w.window).window;
                    gtk_window_set_default_widget(GTK_WINDOW(window), w.inner);
                    gtk_widget_add_css_class(w.inner, "suggested-action");
                }
                break;
            case WidgetKind::List:
                FillList(w, s, first);
                break;
            case WidgetKind::Grid:
                FillGrid(id, w, s, first);
                break;
            case WidgetKind::Html:
                if (first || s.text != old.text || s.html_serial != old.html_serial) {
                    w.loading = true;
                    webkit_web_view_load_html(WEBKIT_WEB_VIEW(w.inner), s.text.c_str(),
                                              std::string(kPageBase).c_str());
                }
                break;
            case WidgetKind::Web:
                break;
            case WidgetKind::Tabs:
                if (first || s.rows != old.rows) {
                    GtkNotebook* book = GTK_NOTEBOOK(w.inner);
                    while (gtk_notebook_get_n_pages(book) > 0) gtk_notebook_remove_page(book, -1);
                    for (const std::string& tab : s.rows)
                        gtk_notebook_append_page(book, gtk_box_new(GTK_ORIENTATION_VERTICAL, 0),
                                                 gtk_label_new_with_mnemonic(tab.c_str()));
                }
                if (s.selected >= 0)
                    gtk_notebook_set_current_page(GTK_NOTEBOOK(w.inner), s.selected);
                break;
        }
    }

    void FillList(WidgetRec& w, const WidgetState& s, bool first) {
        GtkListBox* list = GTK_LIST_BOX(w.inner);
        if (first || s.rows != w.state.rows) {
            while (GtkWidget* row = gtk_widget_get_first_child(w.inner))
                gtk_list_box_remove(list, row);
            for (const std::string& text : s.rows) {
                GtkWidget* label = gtk_label_new(text.c_str());
                gtk_label_set_xalign(GTK_LABEL(label), 0);
                gtk_list_box_append(list, label);
            }
        }
        GtkListBoxRow* row =
            s.selected >= 0 ? gtk_list_box_get_row_at_index(list, s.selected) : nullptr;
        if (row != gtk_list_box_get_selected_row(list)) gtk_list_box_select_row(list, row);
    }

    void FillGrid(int id, WidgetRec& w, const WidgetState& s, bool first) {
        if (!first && s.titles == w.state.titles && s.widths == w.state.widths &&
            s.cells == w.state.cells && s.selected == w.state.selected)
            return;
        GtkGrid* grid = GTK_GRID(w.inner);
        while (GtkWidget* child = gtk_widget_get_first_child(w.inner)) gtk_grid_remove(grid, child);
        auto cell = [&](const std::string& markup, int col, int row, int width, bool title) {
            GtkWidget* label = gtk_label_new(nullptr);
            gtk_label_set_markup(GTK_LABEL(label), markup.c_str());
            gtk_label_set_xalign(GTK_LABEL(label), 0);
            gtk_label_set_wrap(GTK_LABEL(label), TRUE);
            gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
            gtk_widget_set_size_request(label, std::max(width, 8), 20);
            gtk_widget_add_css_class(label, "qo-cell");
            if (title) {
                gtk_widget_add_css_class(label, "qo-title");
            } else {
                GtkGesture* click = gtk_gesture_click_new();
                g_object_set_data(G_OBJECT(click), "qo-row", GINT_TO_POINTER(row - 1));
                g_signal_connect(click, "pressed", G_CALLBACK(OnCellPressed), Target(id));
                gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(click));
            }
            gtk_grid_attach(grid, label, col, row, 1, 1);
        };
        auto width_of = [&](std::size_t col) { return col < s.widths.size() ? s.widths[col] : 64; };
        for (std::size_t c = 0; c < s.titles.size(); ++c)
            cell(Escaped(s.titles[c]), static_cast<int>(c), 0, width_of(c), true);
        for (std::size_t r = 0; r < s.cells.size(); ++r) {
            for (std::size_t c = 0; c < s.cells[r].size(); ++c) {
                const CellState& st = s.cells[r][c];
                std::string markup = "<span";
                if (const std::string fg = CssColor(st.font_color); !fg.empty())
                    markup += " foreground=\"" + fg + "\"";
                if (const std::string bg = CssColor(st.color); !bg.empty())
                    markup += " background=\"" + bg + "\"";
                if (st.bold) markup += " weight=\"bold\"";
                markup += ">" + Escaped(st.text) + "</span>";
                cell(markup, static_cast<int>(c), static_cast<int>(r) + 1, width_of(c), false);
            }
        }
    }

    void Style(WidgetRec& w, const WidgetState& s) {
        if (w.placed && s.color == w.state.color && s.font_color == w.state.font_color &&
            s.bold == w.state.bold && s.font_px == w.state.font_px)
            return;
        std::string rules;
        if (const std::string bg = CssColor(s.color); !bg.empty() && w.kind != WidgetKind::Label &&
                                                      w.kind != WidgetKind::Button &&
                                                      w.kind != WidgetKind::CheckBox)
            rules += "background-color: " + bg + ";";
        if (const std::string fg = CssColor(s.font_color); !fg.empty())
            rules += "color: " + fg + ";";
        if (s.bold) rules += "font-weight: bold;";
        if (s.font_px > 0) rules += "font-size: " + std::to_string(s.font_px) + "px;";
        GtkStyleContext* context = gtk_widget_get_style_context(w.inner);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (w.css) gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(w.css.get()));
        w.css.reset();
        if (rules.empty()) return;
        w.css.reset(gtk_css_provider_new());
        const std::string css = "* {" + rules + "} text {" + rules + "}";
        gtk_css_provider_load_from_data(w.css.get(), css.c_str(), -1);
        gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(w.css.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_USER);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    // Signals: only what a person did reaches the model, not what an update set, and only
    // while the library runs the loop (a host's own loop may draw a modeless window, but what
    // is done in it waits for the library's next call, which holds the library's lock).
    static bool Quiet(SignalTarget* t) {
        return t->toolkit->updating_ || !t->toolkit->events_ || t->toolkit->iterating_ == 0;
    }

    static gboolean OnCloseRequest(GtkWindow*, SignalTarget* t) {
        if (!Quiet(t)) t->toolkit->events_->CloseRequested(t->id);
        return TRUE;
    }

    static gboolean OnKey(GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType,
                          SignalTarget* t) {
        if (Quiet(t)) return FALSE;
        GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
        int key = 0;
        if (keyval == GDK_KEY_Escape) {
            key = 27;
        } else if ((keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) &&
                   !(focus && (GTK_IS_BUTTON(focus) || GTK_IS_TEXT_VIEW(focus)))) {
            key = 13;
        }
        if (key == 0) return FALSE;
        t->toolkit->events_->KeyPressed(t->id, key, {});
        return TRUE;
    }

    static void OnFocusEnter(GtkEventControllerFocus*, SignalTarget* t) {
        if (!Quiet(t)) t->toolkit->events_->FocusEntered(t->id);
    }

    static void OnClicked(GtkButton*, SignalTarget* t) {
        if (!Quiet(t)) t->toolkit->events_->Clicked(t->id);
    }

    static void OnToggled(GtkCheckButton* button, SignalTarget* t) {
        if (!Quiet(t)) t->toolkit->events_->Toggled(t->id, gtk_check_button_get_active(button));
    }

    static void OnEntryChanged(GtkEditable* editable, SignalTarget* t) {
        if (!Quiet(t)) t->toolkit->events_->TextEdited(t->id, gtk_editable_get_text(editable));
    }

    static void OnBufferChanged(GtkTextBuffer* buffer, SignalTarget* t) {
        if (Quiet(t)) return;
        GtkTextIter a, b;
        gtk_text_buffer_get_bounds(buffer, &a, &b);
        GCharPtr text(gtk_text_buffer_get_text(buffer, &a, &b, FALSE));
        t->toolkit->events_->TextEdited(t->id, text.get());
    }

    static void OnRowSelected(GtkListBox*, GtkListBoxRow* row, SignalTarget* t) {
        if (!Quiet(t) && row)
            t->toolkit->events_->RowSelected(t->id, gtk_list_box_row_get_index(row));
    }

    static void OnRowActivated(GtkListBox*, GtkListBoxRow* row, SignalTarget* t) {
        if (!Quiet(t)) t->toolkit->events_->RowActivated(t->id, gtk_list_box_row_get_index(row));
    }

    static void OnCellPressed(GtkGestureClick* click, int presses, double, double,
                              SignalTarget* t) {
        if (Quiet(t)) return;
        const int row = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(click), "qo-row"));
        if (presses >= 2)
            t->toolkit->events_->RowActivated(t->id, row);
        else
            t->toolkit->events_->RowSelected(t->id, row);
    }

    static void OnSwitchPage(GtkNotebook*, GtkWidget*, guint page, SignalTarget* t) {
        if (!Quiet(t)) t->toolkit->events_->TabChosen(t->id, static_cast<int>(page));
    }

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, SignalTarget* t) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const auto kind = webkit_navigation_action_get_navigation_type(action);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const auto it = t->toolkit->widgets_.find(t->id);
        const bool page = it != t->toolkit->widgets_.end() && it->second.kind == WidgetKind::Html;
        if (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
            webkit_policy_decision_ignore(decision);
            if (Quiet(t)) return TRUE;
            std::string_view link = uri ? uri : "";
            if (page && link.substr(0, kPageBase.size()) == kPageBase)
                link.remove_prefix(kPageBase.size());
            if (t->toolkit->events_ && uri)
                t->toolkit->events_->LinkClicked(t->id, std::string(link));
            return TRUE;
        }
        // A page view shows only what it was given; a web view goes where it was sent.
        if (page && uri && std::string_view(uri) != kPageBase &&
            g_strcmp0(uri, "about:blank") != 0) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }

    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, SignalTarget* t) {
        if (event != WEBKIT_LOAD_FINISHED) return;
        auto it = t->toolkit->widgets_.find(t->id);
        if (it == t->toolkit->widgets_.end()) return;
        it->second.loading = false;
        t->toolkit->quiet_turns_ = 0;
        if (it->second.kind == WidgetKind::Web && !Quiet(t)) t->toolkit->events_->PageLoaded(t->id);
    }

    ToolkitEvents* events_ = nullptr;
    std::map<int, WindowRec> windows_;
    std::map<int, WidgetRec> widgets_;
    std::vector<SignalTarget*> targets_;
    int next_ = 1;
    double scale_ = 1.0;
    bool updating_ = false;
    int iterating_ = 0;
    int quiet_turns_ = 0;
};

}  // namespace

std::unique_ptr<Toolkit> CreateGtkToolkit() {
    if (!gtk_init_check()) return nullptr;
    return std::make_unique<GtkToolkit>();
}

}  // namespace qo::platform::ui::gtk
