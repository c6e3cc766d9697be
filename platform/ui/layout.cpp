#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/codepage.h"
#include "platform/ui/control.h"
#include "platform/ui/grid.h"
#include "platform/ui/html_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/page_control.h"
#include "platform/ui/timer.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kCharWidth = 7;  // an average character of Arial 13 px
constexpr int kGroupCaption = 18;
constexpr int kTabRow = 24;
// Height a container given no geometry takes while what it holds is measured.
constexpr int kOpenHeight = 100000;

int LineCount(std::string_view text) {
    if (text.empty()) return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

int TextWidth(std::string_view caption) {
    int chars = 0;
    std::size_t pos = 0;
    while (pos < caption.size()) {
        const char32_t ch = NextUtf8CodePoint(caption, pos);
        if (ch != U'&') ++chars;
    }
    return chars * kCharWidth;
}

bool IsContainer(const Control& c) {
    return dynamic_cast<const Panel*>(&c) || dynamic_cast<const GroupBox*>(&c) ||
           dynamic_cast<const TabSheet*>(&c) || dynamic_cast<const PageControl*>(&c);
}

// A control that takes a row of its own when it is flowed.
bool IsWide(const Control& c) {
    return IsContainer(c) || dynamic_cast<const Memo*>(&c) || dynamic_cast<const HtmlView*>(&c) ||
           dynamic_cast<const ListBox*>(&c) || dynamic_cast<const TreeView*>(&c) ||
           dynamic_cast<const DataGrid*>(&c) || dynamic_cast<const StringGrid*>(&c) ||
           dynamic_cast<const WebView*>(&c) || dynamic_cast<const TabControl*>(&c);
}

constexpr int kSplitter = 3;

int NaturalWidth(const Control& c) {
    if (dynamic_cast<const Splitter*>(&c)) return kSplitter;
    if (dynamic_cast<const Button*>(&c)) return std::max(75, TextWidth(c.caption) + 20);
    if (dynamic_cast<const CheckBox*>(&c)) return TextWidth(c.caption) + 24;
    if (dynamic_cast<const Label*>(&c)) return std::max(8, TextWidth(c.caption));
    if (dynamic_cast<const Edit*>(&c)) return std::max(121, TextWidth(c.caption));
    return 185;
}

int NaturalHeight(const Control& c) {
    if (dynamic_cast<const Splitter*>(&c)) return kSplitter;
    if (dynamic_cast<const Button*>(&c)) return 25;
    if (dynamic_cast<const Label*>(&c)) return 17 * std::max(1, LineCount(c.caption));
    if (dynamic_cast<const CheckBox*>(&c)) return 17;
    if (dynamic_cast<const Memo*>(&c)) return 89;
    // An edit with a caption of its own carries its lines above.
    if (dynamic_cast<const Edit*>(&c)) return 21 + 19 * LineCount(c.caption);
    if (dynamic_cast<const HtmlView*>(&c)) return 48;
    if (dynamic_cast<const TabControl*>(&c)) return kTabRow;
    return 150;
}

bool Unplaced(const Control& c) {
    return c.align == Align::None && c.left == 0 && c.top == 0 && c.width == 0 && c.height == 0;
}

class Layout {
public:
    explicit Layout(const Window& window) : window_(window) {}

    // Lays out the children of `parent` inside `area`; a child's own geometry counts from
    // `origin` (the parent's top-left corner). Returns the bottom of what they use.
    int Children(const Control* parent, Rect area, Point origin) {
        std::vector<Control*> kids;
        for (Control* c : window_.ChildrenOf(parent))
            if (TakesRoom(*c)) kids.push_back(c);
        Rect rest = area;
        int used = area.top;
        for (Align kind : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
            for (Control* c : kids) {
                if (c->align != kind) continue;
                const int h = Height(*c, rest.Width());
                const int w = c->width > 0 ? c->width : NaturalWidth(*c);
                Rect r = rest;
                // While a container is measured its bottom is open: what sticks to the bottom
                // or fills the rest stacks up like the top.
                const Align as = measuring_ && (kind == Align::Bottom || kind == Align::Client)
                                     ? Align::Top
                                     : kind;
                switch (as) {
                    case Align::Top:
                        r.bottom = r.top + h;
                        rest.top = r.bottom;
                        break;
                    case Align::Bottom:
                        r.top = r.bottom - h;
                        rest.bottom = r.top;
                        break;
                    case Align::Left:
                        r.right = r.left + w;
                        rest.left = r.right;
                        break;
                    case Align::Right:
                        r.left = r.right - w;
                        rest.right = r.left;
                        break;
                    default:
                        break;
                }
                if (c->visible) used = std::max(used, r.bottom);
                Place(*c, r);
            }
        }
        // A page fills its page control.
        if (parent && dynamic_cast<const PageControl*>(parent)) {
            for (Control* c : kids) {
                if (!dynamic_cast<TabSheet*>(c)) continue;
                Place(*c, area);
                if (c->visible) used = std::max(used, area.bottom);
            }
        }
        // Flowed controls fill what the aligned ones left, from its top.
        int x = rest.left + kMargin;
        int y = rest.top + kMargin;
        int row_height = 0;
        for (Control* c : kids) {
            if (c->align != Align::None ||
                (parent && dynamic_cast<const PageControl*>(parent) && dynamic_cast<TabSheet*>(c)))
                continue;
            Rect r;
            if (!Unplaced(*c)) {
                const int w = c->width > 0 ? c->width : NaturalWidth(*c);
                r = {origin.x + c->left, origin.y + c->top, 0, 0};
                r.right = r.left + w;
                r.bottom = r.top + Height(*c, w);
            } else if (!c->visible) {
                r = {x, y, x + NaturalWidth(*c), y + NaturalHeight(*c)};
            } else {
                const bool wide = IsWide(*c);
                const int w = wide ? rest.right - kMargin - rest.left - kMargin : NaturalWidth(*c);
                if (wide || x + w > rest.right - kMargin) {
                    if (row_height > 0) y += row_height + kGap;
                    x = rest.left + kMargin;
                    row_height = 0;
                }
                const int h = Height(*c, w);
                r = {x, y, x + w, y + h};
                row_height = std::max(row_height, h);
                x = wide ? rest.right : r.right + kGap;
            }
            if (c->visible) used = std::max(used, r.bottom);
            Place(*c, r);
        }
        return used;
    }

    std::map<const Control*, Rect> rects;

private:
    int Height(const Control& c, int width) {
        if (c.height > 0) return c.height;
        if (!IsContainer(c)) return NaturalHeight(c);
        // As tall as what it holds: laid out once in an open area, placed again afterwards.
        const bool outer = measuring_;
        measuring_ = true;
        const int bottom = Inner(c, {0, 0, width, kOpenHeight});
        measuring_ = outer;
        return bottom + kMargin;
    }

    int Inner(const Control& c, Rect r) {
        Rect inner = r;
        if (dynamic_cast<const GroupBox*>(&c)) {
            inner = {r.left + 2, r.top + kGroupCaption, r.right - 2, r.bottom - 2};
        } else if (dynamic_cast<const PageControl*>(&c)) {
            inner = {r.left + 4, r.top + kTabRow + 4, r.right - 4, r.bottom - 4};
        }
        return Children(&c, inner, {r.left, r.top});
    }

    void Place(const Control& c, Rect r) {
        rects[&c] = r;
        if (!window_.ChildrenOf(&c).empty()) Inner(c, r);
    }

    const Window& window_;
    bool measuring_ = false;
};

int Scaled(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }

}  // namespace

bool TakesRoom(const Control& control) {
    return !dynamic_cast<const Timer*>(&control) && !dynamic_cast<const PopupMenu*>(&control) &&
           !dynamic_cast<const MainMenu*>(&control);
}

std::map<const Control*, Rect> ComputeLayout(const Window& window, double scale) {
    Layout layout(window);
    layout.Children(nullptr, {0, 0, window.client_width, window.client_height}, {0, 0});
    for (auto& [control, r] : layout.rects)
        r = {Scaled(r.left, scale), Scaled(r.top, scale), Scaled(r.right, scale),
             Scaled(r.bottom, scale)};
    return std::move(layout.rects);
}

void ApplyPlaces(Window& window, std::span<const ControlPlace> places) {
    for (const ControlPlace& p : places) {
        Control* c = window.FindControl(p.name);
        if (!c) continue;
        c->left = p.left;
        c->top = p.top;
        c->width = p.width;
        c->height = p.height;
    }
}

}  // namespace qo::platform::ui
