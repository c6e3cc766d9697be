#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace qo::platform {
class DataSet;
}

namespace qo::platform::ui {

// How one cell is drawn; callbacks may change it.
struct CellStyle {
    Color color = kClWindow;
    Color font_color = kClWindowText;
    bool bold = false;
};

struct GridColumn {
    std::string field_name;
    std::string title;
    int width = 64;
    bool visible = true;
};

// A grid over a data set: one row per record, columns bound to fields (all visible fields when
// no column is given). It follows the data set's change notices.
class DataGrid : public Control {
public:
    using Control::Control;
    ~DataGrid() override;

    void SetDataSet(DataSet* data_set);
    DataSet* GetDataSet() const { return data_set_; }

    // The columns shown: the declared ones, else one per visible field.
    std::vector<GridColumn> ShownColumns() const;
    int RowCount() const;
    // The text of a cell (row 0 is the first record): the field's display text, then
    // `on_get_cell_text`.
    std::string CellText(int col, int row);
    CellStyle CellStyleAt(int col, int row);
    // The current row follows the data set's cursor; selecting moves it.
    int CurrentRow() const;
    void SelectRow(int row);
    void DblClick();
    // How many times the data set told the grid to redraw.
    int Repaints() const { return repaints_; }

    std::vector<GridColumn> columns;
    int row_height = 20;
    int title_height = 20;
    bool read_only = false;
    bool word_wrap = false;
    bool row_select = false;

    std::function<void(DataGrid&, int col, int row, std::string& text)> on_get_cell_text;
    std::function<void(DataGrid&, int col, int row, CellStyle& style)> on_get_cell_style;
    std::function<void(DataGrid&)> on_dbl_click;

private:
    DataSet* data_set_ = nullptr;
    int listener_ = 0;
    int repaints_ = 0;
};

// A grid of texts with fixed header rows.
class StringGrid : public Control {
public:
    using Control::Control;

    int ColCount() const { return col_count_; }
    int RowCount() const { return row_count_; }
    void SetSize(int cols, int rows);
    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, std::string text);
    CellStyle CellStyleAt(int col, int row);

    int fixed_rows = 1;
    std::vector<int> col_widths;
    int default_row_height = 24;
    std::function<void(StringGrid&, int col, int row, CellStyle& style)> on_get_cell_style;

private:
    int col_count_ = 0;
    int row_count_ = 0;
    std::vector<std::string> cells_;
};

}  // namespace qo::platform::ui
