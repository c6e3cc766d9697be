#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace qo::platform::ui {

// The widget-level surface a windowing toolkit offers the model bridge (ToolkitBackend). It
// knows nothing of windows' classes or controls: it draws widgets by number from plain states
// and reports what a person did through ToolkitEvents. A toolkit lives in a module of its own
// (the GTK one in platform/ui/gtk/), so only virtual calls cross between the two.
enum class WidgetKind {
    Label,
    Panel,
    GroupBox,
    Edit,
    Memo,
    CheckBox,
    Button,
    List,  // list box and tree view: rows of text
    Grid,  // data and string grids: a title row and cells
    Html,  // an HTML page shown without scripts or remote content
    Web,   // a web page control
    Tabs,
};

struct CellState {
    std::string text;
    Color color = kClWindow;
    Color font_color = kClWindowText;
    bool bold = false;
    bool operator==(const CellState&) const = default;
};

// Everything a widget shows. Coordinates are in the window's client area, already scaled.
struct WidgetState {
    Rect rect;
    std::string text;  // caption, edit text, or HTML page
    std::string hint;
    std::string label;  // an edit's own caption, shown above it
    bool visible = true;
    bool enabled = true;
    bool read_only = false;
    bool masked = false;
    bool checked = false;
    bool is_default = false;
    Color color = kClDefault;
    Color font_color = kClWindowText;
    bool bold = false;
    int font_px = 0;                            // 0: the window's font
    std::vector<std::string> rows;              // list rows, tab captions
    int selected = -1;                          // list row, tab index
    std::vector<std::string> titles;            // grid column titles
    std::vector<int> widths;                    // grid column widths
    std::vector<std::vector<CellState>> cells;  // grid rows
    int html_serial = 0;                        // changes when an HTML page is to be loaded again
    bool operator==(const WidgetState&) const = default;
};

struct ToolkitWindowSpec {
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool resizable = true;
    int owner = 0;  // toolkit window number, 0 for none
    bool modal = false;
    int left = 0;
    int top = 0;
    bool centered = true;
    bool operator==(const ToolkitWindowSpec&) const = default;
};

enum class ChooserKind { Open, Save, Folder };

struct ChooserRequest {
    ChooserKind kind = ChooserKind::Open;
    std::string title;
    std::string folder;
    std::string file_name;
    std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
    int owner = 0;
};

// What a person did; every call comes from inside Toolkit::Iterate.
class ToolkitEvents {
public:
    virtual ~ToolkitEvents() = default;
    virtual void Clicked(int widget) = 0;
    virtual void Toggled(int widget, bool checked) = 0;
    virtual void TextEdited(int widget, const std::string& text) = 0;
    virtual void RowSelected(int widget, int row) = 0;
    virtual void RowActivated(int widget, int row) = 0;
    virtual void TabChosen(int widget, int tab) = 0;
    virtual void LinkClicked(int widget, const std::string& url) = 0;
    virtual void FocusEntered(int widget) = 0;
    virtual void CloseRequested(int window) = 0;
    virtual void PageLoaded(int widget) = 0;
    virtual void KeyPressed(int window, int virtual_key, ShiftState shift) = 0;
};

class Toolkit {
public:
    virtual ~Toolkit() = default;
    virtual void SetEvents(ToolkitEvents* events) = 0;
    // Pixels of the toolkit's window font for a design of 13 px (1.0 when they agree).
    virtual double FontScale() = 0;

    virtual int CreateWindow(const ToolkitWindowSpec& spec) = 0;
    virtual void UpdateWindow(int window, const ToolkitWindowSpec& spec) = 0;
    virtual void ShowWindow(int window, bool shown) = 0;
    virtual void DestroyWindow(int window) = 0;
    virtual int CreateWidget(int window, WidgetKind kind) = 0;
    virtual void UpdateWidget(int widget, const WidgetState& state) = 0;
    virtual void Focus(int widget) = 0;

    // Runs the toolkit's main loop once, waiting at most `timeout_ms` for something to happen.
    virtual void Iterate(int timeout_ms) = 0;
    // True once every widget of the window is drawn and its pages have loaded.
    virtual bool Settled(int window) = 0;
    // Saves what the window shows as a PNG file.
    virtual bool SavePng(int window, const std::string& path) = 0;
    // Numbers of the widgets of the window whose text needs more room than they were given.
    virtual std::vector<int> ClippedWidgets(int window) = 0;

    // A popup of texts at a point of the window; the chosen index, none when dismissed.
    virtual std::optional<int> RunMenu(int window, Point at, const std::vector<std::string>& items,
                                       const std::vector<bool>& enabled) = 0;
    virtual std::optional<std::string> RunChooser(const ChooserRequest& request) = 0;

    virtual void SetClipboard(const std::string& text) = 0;
    virtual std::string Clipboard() = 0;
    virtual std::vector<Rect> WorkAreas() = 0;
    virtual Point Pointer() = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void Beep() = 0;
    virtual void Navigate(int widget, const std::string& url) = 0;
};

}  // namespace qo::platform::ui

// The one function a toolkit module exports: a new toolkit, owned by the caller, or none when
// the display cannot be opened.
extern "C" {
using qo_toolkit_create_fn = qo::platform::ui::Toolkit* (*)();
}
