#include "platform/ui/grid.h"

#include <gtest/gtest.h>

#include "platform/data_fields.h"
#include "platform/data_set.h"
#include "platform/ui/app.h"
#include "platform/ui/db_edit.h"
#include "platform/ui/headless.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
namespace {

struct SendLog {
    SendLog() {
        auto& id = data.AddField(std::make_unique<StringField>("Identyfikator", 40));
        id.display_label = "Identyfikator";
        data.AddField(std::make_unique<IntegerField>("StatusNo")).display_label = "Status";
        data.AddField(std::make_unique<MemoField>("XML")).visible = false;
        data.Open();
        for (auto [ref, status] : {std::pair{"a1", 200}, {"b2", 401}, {"c3", 300}}) {
            data.Append();
            data.FieldByName("Identyfikator").SetAsString(ref);
            data.FieldByName("StatusNo").SetAsInteger(status);
            data.Post();
        }
    }
    DataSet data;
};

TEST(DataGrid, CellsFollowTheDataSetWithoutMovingIt) {
    HeadlessBackend ui;
    SendLog log;
    Window window("TGrid");
    auto& grid = window.Add<DataGrid>("DBGrid1");
    grid.SetDataSet(&log.data);
    log.data.First();
    int scrolls = 0;
    log.data.after_scroll = [&](DataSet&) { ++scrolls; };
    grid.on_get_cell_style = [&](DataGrid& g, int col, int row, CellStyle& style) {
        if (col != 1) return;
        const int status = std::stoi(g.CellText(col, row));
        if (status == 200) style.font_color = kClGreen;
        if (status >= 400) style.font_color = kClRed;
        style.bold = status == 200 || status >= 400;
    };
    ASSERT_EQ(grid.ShownColumns().size(), 2u);
    EXPECT_EQ(grid.ShownColumns()[1].title, "Status");
    EXPECT_EQ(grid.CellText(0, 2), "c3");
    EXPECT_EQ(grid.CellText(1, 1), "401");
    EXPECT_EQ(grid.CurrentRow(), 0);
    EXPECT_EQ(scrolls, 0);
    const struct {
        int row;
        Color color;
        bool bold;
    } styles[] = {{0, kClGreen, true}, {1, kClRed, true}, {2, kClWindowText, false}};
    for (const auto& s : styles) {
        EXPECT_EQ(grid.CellStyleAt(1, s.row).font_color, s.color) << s.row;
        EXPECT_EQ(grid.CellStyleAt(1, s.row).bold, s.bold) << s.row;
    }
    // The record being edited shows its new text; the others stay.
    log.data.Edit();
    log.data.FieldByName("Identyfikator").SetAsString("zz");
    EXPECT_EQ(grid.CellText(0, 0), "zz");
    EXPECT_EQ(grid.CellText(0, 1), "b2");
    const int before = grid.Repaints();
    log.data.Post();
    EXPECT_GT(grid.Repaints(), before);
    grid.SelectRow(2);
    EXPECT_EQ(log.data.FieldByName("Identyfikator").AsString(), "c3");
    EXPECT_THROW(grid.CellText(0, 3), std::out_of_range);
}

TEST(DBEdit, WritesOnExitAndRefusesBadText) {
    HeadlessBackend ui;
    App().title = "Orvik";
    DataSet data;
    auto& amount = static_cast<FloatField&>(data.AddField(std::make_unique<FloatField>("Kwota")));
    amount.display_format = "0.00";
    data.Open();
    Window window("TEditPodpis_Form");
    auto& edit = window.Add<DBEdit>("e_Kwota");
    auto& other = window.Add<Button>("BitBtn1");
    edit.Bind(&data, "Kwota");
    ASSERT_TRUE(edit.SetFocus());
    edit.Type("12,5");
    ASSERT_TRUE(other.SetFocus());
    EXPECT_DOUBLE_EQ(amount.AsFloat(), 12.5);
    EXPECT_EQ(edit.Text(), "12,50");

    ASSERT_TRUE(edit.SetFocus());
    edit.SelectAll();
    edit.Type("12x");
    ui.AnswerBox("Orvik", "'12x' is not a valid floating point value", MsgResult::OK);
    EXPECT_FALSE(other.SetFocus());
    EXPECT_TRUE(edit.Focused());
    EXPECT_DOUBLE_EQ(amount.AsFloat(), 12.5);
}

TEST(StringGrid, CellsAndGrowth) {
    HeadlessBackend ui;
    Window window("TPocztaEDeklaracje_Form");
    auto& grid = window.Add<StringGrid>("sg_Send");
    grid.SetSize(5, 1);
    grid.SetCell(0, 0, "dane");
    grid.SetCell(3, 2, "200");
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(0, 0), "dane");
    EXPECT_EQ(grid.Cell(3, 2), "200");
    EXPECT_EQ(grid.Cell(3, 1), "");
    grid.SetSize(5, 2);
    EXPECT_THROW(grid.Cell(3, 2), std::out_of_range);
}

}  // namespace
}  // namespace qo::platform::ui
