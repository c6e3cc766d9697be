#include "lib/orvik_form.h"

#include <gtest/gtest.h>

#include "lib/wait_cursor.h"
#include "platform/ui/app.h"
#include "platform/ui/headless.h"

namespace qo::lib {
namespace {

namespace ui = platform::ui;

TEST(KeepOnWorkArea, LimitsHowFarAWindowReachesOut) {
    struct Case {
        const char* name;
        int left, top;
        int want_left, want_top;
    };
    // A 200 x 100 window on a work area 0..1000 x 0..700.
    const Case cases[] = {
        {"inside stays", 100, 100, 100, 100},
        {"right edge by less than half", 850, 100, 850, 100},
        {"right edge by more than half", 950, 100, 900, 100},
        {"bottom edge by more than half", 100, 680, 100, 650},
        {"left and top edges never", -30, -5, 0, 0},
    };
    for (const Case& c : cases) {
        ui::HeadlessBackend backend;
        backend.SetMonitors({{0, 0, 1000, 700}});
        TOrvikForm form("TTestForm");
        form.client_width = 200;
        form.client_height = 100;
        form.left = c.left;
        form.top = c.top;
        form.Show();
        EXPECT_EQ(form.left, c.want_left) << c.name;
        EXPECT_EQ(form.top, c.want_top) << c.name;
    }
}

TEST(KeepOnWorkArea, NoExposeLeavesThePlaceAndSecondMonitorCounts) {
    ui::HeadlessBackend backend;
    backend.SetMonitors({{0, 0, 1000, 700}, {1000, 0, 2000, 700}});
    TOrvikForm form("TTestForm");
    form.client_width = 200;
    form.client_height = 100;
    form.left = 1950;
    form.top = 10;
    form.NoExpose = true;
    form.Show();
    EXPECT_EQ(form.left, 1950);
    form.Hide();
    form.NoExpose = false;
    form.left = 1850;  // centre on the second monitor
    form.Show();
    EXPECT_EQ(form.left, 1850);
}

TEST(WaitCursor, NestsAndRestoresTheSavedCursor) {
    ui::HeadlessBackend backend;
    ui::App().SetScreenCursor(ui::Cursor::HandPoint);
    BeginWaitCursor();
    BeginWaitCursor();
    EXPECT_EQ(ui::App().ScreenCursor(), ui::Cursor::HourGlass);
    EndWaitCursor();
    EXPECT_EQ(ui::App().ScreenCursor(), ui::Cursor::HourGlass);
    EndWaitCursor();
    EXPECT_EQ(ui::App().ScreenCursor(), ui::Cursor::HandPoint);
    EndWaitCursor();  // never below 0
    BeginWaitCursor();
    EXPECT_EQ(ui::App().ScreenCursor(), ui::Cursor::HourGlass);
    EndWaitCursor();
    EXPECT_EQ(ui::App().ScreenCursor(), ui::Cursor::HandPoint);
    ui::App().SetScreenCursor(ui::Cursor::Default);
}

}  // namespace
}  // namespace qo::lib
