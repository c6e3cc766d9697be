#include "platform/ui/grid.h"

#include <stdexcept>

#include "platform/data_fields.h"
#include "platform/data_set.h"

namespace qo::platform::ui {

DataGrid::~DataGrid() { SetDataSet(nullptr); }

void DataGrid::SetDataSet(DataSet* data_set) {
    if (data_set_) data_set_->RemoveListener(listener_);
    data_set_ = data_set;
    listener_ = 0;
    if (data_set_)
        listener_ = data_set_->AddListener([this](DataSet&, DataEvent, Field*) { ++repaints_; });
}

std::vector<GridColumn> DataGrid::ShownColumns() const {
    std::vector<GridColumn> out;
    if (!columns.empty()) {
        for (const GridColumn& c : columns)
            if (c.visible) out.push_back(c);
        return out;
    }
    if (!data_set_) return out;
    for (const Field* f : data_set_->Fields()) {
        if (!f->visible) continue;
        const std::string& label = f->display_label.empty() ? f->FieldName() : f->display_label;
        out.push_back({f->FieldName(), label, f->display_width > 0 ? f->display_width : 64, true});
    }
    return out;
}

int DataGrid::RowCount() const { return data_set_ ? data_set_->RecordCount() : 0; }

std::string DataGrid::CellText(int col, int row) {
    const std::vector<GridColumn> shown = ShownColumns();
    if (!data_set_ || col < 0 || col >= static_cast<int>(shown.size()) || row < 0 ||
        row >= RowCount())
        throw std::out_of_range("no grid cell " + std::to_string(col) + "," + std::to_string(row));
    std::string text;
    Field& field = data_set_->FieldByName(shown[col].field_name);
    data_set_->WithRecord(row + 1, [&] { text = field.DisplayText(); });
    if (on_get_cell_text) on_get_cell_text(*this, col, row, text);
    return text;
}

CellStyle DataGrid::CellStyleAt(int col, int row) {
    CellStyle style;
    if (on_get_cell_style) on_get_cell_style(*this, col, row, style);
    return style;
}

int DataGrid::CurrentRow() const {
    return data_set_ && data_set_->RecNo() > 0 ? data_set_->RecNo() - 1 : -1;
}

void DataGrid::SelectRow(int row) {
    if (data_set_) data_set_->SetRecNo(row + 1);
}

void DataGrid::DblClick() {
    if (on_dbl_click) on_dbl_click(*this);
}

void StringGrid::SetSize(int cols, int rows) {
    std::vector<std::string> cells(static_cast<std::size_t>(cols * rows));
    for (int r = 0; r < std::min(rows, row_count_); ++r)
        for (int c = 0; c < std::min(cols, col_count_); ++c)
            cells[static_cast<std::size_t>(r * cols + c)] =
                std::move(cells_[static_cast<std::size_t>(r * col_count_ + c)]);
    cells_ = std::move(cells);
    col_count_ = cols;
    row_count_ = rows;
    col_widths.resize(static_cast<std::size_t>(cols), 64);
}

const std::string& StringGrid::Cell(int col, int row) const {
    if (col < 0 || col >= col_count_ || row < 0 || row >= row_count_)
        throw std::out_of_range("no grid cell " + std::to_string(col) + "," + std::to_string(row));
    return cells_[static_cast<std::size_t>(row * col_count_ + col)];
}

void StringGrid::SetCell(int col, int row, std::string text) {
    if (col >= col_count_ || row >= row_count_)
        SetSize(std::max(col + 1, col_count_), std::max(row + 1, row_count_));
    cells_[static_cast<std::size_t>(row * col_count_ + col)] = std::move(text);
}

CellStyle StringGrid::CellStyleAt(int col, int row) {
    CellStyle style;
    if (on_get_cell_style) on_get_cell_style(*this, col, row, style);
    return style;
}

}  // namespace qo::platform::ui
