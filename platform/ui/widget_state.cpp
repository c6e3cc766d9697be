#include "platform/ui/widget_state.h"

#include <algorithm>
#include <numeric>

#include "platform/ui/control.h"
#include "platform/ui/grid.h"
#include "platform/ui/html_view.h"
#include "platform/ui/layout.h"
#include "platform/ui/page_control.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/web_view.h"

namespace qo::platform::ui {

namespace {

template <class T>
const T* As(const Control& c) {
    return dynamic_cast<const T*>(&c);
}

std::string TreeRow(const TreeNode& node) {
    std::string row(static_cast<std::size_t>(node.Level()) * 4, ' ');
    if (node.HasChildren())
        row += node.Expanded() ? "\u25BE " : "\u25B8 ";
    else
        row += "  ";
    return row + node.text;
}

void ListState(TreeView& tree, WidgetState& s) {
    int index = 0;
    for (TreeNode* node : tree.AllNodes()) {
        if (!node->IsVisible()) continue;
        if (node == tree.Selected()) s.selected = index;
        s.rows.push_back(TreeRow(*node));
        ++index;
    }
}

CellState Cell(std::string text, const CellStyle& style) {
    return {std::move(text), style.color, style.font_color, style.bold};
}

// Column widths in characters spread over the grid's width, as columns sized to it are.
std::vector<int> SpreadWidths(const std::vector<GridColumn>& columns, int total) {
    const int sum = std::accumulate(columns.begin(), columns.end(), 0,
                                    [](int a, const GridColumn& c) { return a + c.width; });
    std::vector<int> widths;
    for (const GridColumn& c : columns)
        widths.push_back(sum > 0 ? c.width * std::max(total - 4, 0) / sum : 64);
    return widths;
}

void GridState(DataGrid& grid, WidgetState& s) {
    const std::vector<GridColumn> columns = grid.ShownColumns();
    for (const GridColumn& c : columns) s.titles.push_back(c.title);
    s.widths = SpreadWidths(columns, s.rect.Width());
    for (int row = 0; row < grid.RowCount(); ++row) {
        std::vector<CellState> cells;
        for (int col = 0; col < static_cast<int>(columns.size()); ++col)
            cells.push_back(Cell(grid.CellText(col, row), grid.CellStyleAt(col, row)));
        s.cells.push_back(std::move(cells));
    }
    s.selected = grid.CurrentRow();
}

void GridState(StringGrid& grid, WidgetState& s) {
    for (int row = 0; row < grid.RowCount(); ++row) {
        std::vector<CellState> cells;
        for (int col = 0; col < grid.ColCount(); ++col)
            cells.push_back(Cell(grid.Cell(col, row), grid.CellStyleAt(col, row)));
        if (row < grid.fixed_rows && s.titles.empty()) {
            for (const CellState& c : cells) s.titles.push_back(c.text);
            continue;
        }
        s.cells.push_back(std::move(cells));
    }
    for (int col = 0; col < grid.ColCount(); ++col)
        s.widths.push_back(col < static_cast<int>(grid.col_widths.size()) ? grid.col_widths[col]
                                                                          : 64);
}

}  // namespace

std::optional<WidgetKind> WidgetKindOf(const Control& c) {
    if (!TakesRoom(c)) return std::nullopt;
    if (As<Memo>(c)) return WidgetKind::Memo;
    if (As<Edit>(c)) return WidgetKind::Edit;
    if (As<CheckBox>(c)) return WidgetKind::CheckBox;
    if (As<Button>(c)) return WidgetKind::Button;
    if (As<Label>(c)) return WidgetKind::Label;
    if (As<GroupBox>(c)) return WidgetKind::GroupBox;
    if (As<ListBox>(c) || As<TreeView>(c)) return WidgetKind::List;
    if (As<DataGrid>(c) || As<StringGrid>(c)) return WidgetKind::Grid;
    if (As<HtmlView>(c)) return WidgetKind::Html;
    if (As<WebView>(c)) return WidgetKind::Web;
    if (As<PageControl>(c) || As<TabControl>(c)) return WidgetKind::Tabs;
    return WidgetKind::Panel;
}

std::string MnemonicText(std::string_view caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char ch = caption[i];
        if (ch == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (ch == '_') {
            out += "__";
        } else {
            out += ch;
        }
    }
    return out;
}

WidgetState StateOf(Control& c, Rect rect, double scale) {
    WidgetState s;
    s.rect = rect;
    s.hint = c.hint;
    s.visible = c.Showing();
    s.enabled = c.EnabledChain();
    s.color = c.color;
    s.font_color = c.font_color;
    s.bold = c.bold;
    s.font_px = c.font_size > 0 ? static_cast<int>(c.font_size * scale) : 0;
    if (auto* e = dynamic_cast<Edit*>(&c)) {
        s.text = e->Text();
        s.label = MnemonicText(c.caption);
        s.read_only = e->read_only;
        s.masked = e->masked;
    } else if (auto* b = dynamic_cast<CheckBox*>(&c)) {
        s.text = MnemonicText(c.caption);
        s.checked = b->Checked();
    } else if (auto* button = dynamic_cast<Button*>(&c)) {
        s.text = MnemonicText(c.caption);
        s.is_default = button->default_button;
    } else if (auto* list = dynamic_cast<ListBox*>(&c)) {
        for (const ListItem& item : list->Items()) s.rows.push_back(item.text);
        s.selected = list->ItemIndex();
    } else if (auto* tree = dynamic_cast<TreeView*>(&c)) {
        ListState(*tree, s);
    } else if (auto* grid = dynamic_cast<DataGrid*>(&c)) {
        GridState(*grid, s);
    } else if (auto* strings = dynamic_cast<StringGrid*>(&c)) {
        GridState(*strings, s);
    } else if (auto* html = dynamic_cast<HtmlView*>(&c)) {
        s.text = html->Html();
        s.html_serial = html->LoadCount();
        if (html->default_background != kClDefault) s.color = html->default_background;
    } else if (auto* web = dynamic_cast<WebView*>(&c)) {
        s.text = web->LocationUrl();
    } else if (auto* pages = dynamic_cast<PageControl*>(&c)) {
        for (const TabSheet* page : pages->Pages())
            if (page->tab_visible) s.rows.push_back(MnemonicText(page->caption));
        s.selected = pages->ActivePageIndex();
    } else if (auto* tabs = dynamic_cast<TabControl*>(&c)) {
        for (const std::string& t : tabs->tabs) s.rows.push_back(MnemonicText(t));
        s.selected = tabs->TabIndex();
    } else if (!dynamic_cast<TabSheet*>(&c)) {
        s.text = MnemonicText(c.caption);
    }
    return s;
}

}  // namespace qo::platform::ui
