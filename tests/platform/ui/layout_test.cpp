#include "platform/ui/layout.h"

#include <gtest/gtest.h>

#include "platform/ui/control.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
namespace {

Button& Add(Window& w, const char* name, const char* caption) {
    Button& b = w.Add<Button>(name);
    b.caption = caption;
    return b;
}

// A window as the framework lays one out: a panel on top, a button bar at the bottom, a list
// filling the rest, a group box with a placed edit, and controls given no geometry at all.
struct Sample : Window {
    Sample() : Window("TSample") {
        client_width = 400;
        client_height = 300;
        top_panel = &Add<Panel>("Top");
        top_panel->align = Align::Top;
        top_panel->height = 30;
        bar = &Add<Panel>("Bar");
        bar->align = Align::Bottom;
        bar->height = 40;
        ok = &Add<Button>("OK", bar);
        ok->left = 300;
        ok->top = 8;
        ok->width = 90;
        list = &Add<ListBox>("List");
        list->align = Align::Client;
        Add<Timer>("Timer1");
    }
    Panel* top_panel;
    Panel* bar;
    Button* ok;
    ListBox* list;
};

TEST(Layout, AlignedAndPlacedControlsKeepTheirGeometry) {
    Sample w;
    const auto rects = ComputeLayout(w);
    struct Case {
        const char* name;
        Rect rect;
    };
    const Case cases[] = {
        {"Top", {0, 0, 400, 30}},
        {"Bar", {0, 260, 400, 300}},
        {"List", {0, 30, 400, 260}},
        // Counted from the panel's corner; the missing height is the button's own.
        {"OK", {300, 268, 390, 293}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rects.count(w.FindControl(c.name))) << c.name;
        EXPECT_EQ(rects.at(w.FindControl(c.name)), c.rect) << c.name;
    }
    EXPECT_FALSE(rects.count(w.FindControl("Timer1")));
    const auto scaled = ComputeLayout(w, 1.5);
    EXPECT_EQ(scaled.at(w.FindControl("OK")), (Rect{450, 402, 585, 440}));
}

TEST(Layout, ControlsWithoutGeometryFlowInReadingOrder) {
    Window w("TFlow");
    w.client_width = 300;
    w.client_height = 400;
    auto& a = Add(w, "A", "Krótki");
    auto& b = Add(w, "B", "Drugi");
    auto& c = Add(w, "C", "Przycisk z bardzo długim napisem, który się nie zmieści");
    auto& hidden = w.Add<Button>("Hidden");
    hidden.visible = false;
    auto& group = w.Add<GroupBox>("Group");
    auto& inner = w.Add<Label>("Inner", &group);
    inner.caption = "W środku";
    const auto rects = ComputeLayout(w);
    // Short controls side by side; one that does not fit starts a new row.
    EXPECT_EQ(rects.at(&a).top, rects.at(&b).top);
    EXPECT_LT(rects.at(&a).right, rects.at(&b).left);
    EXPECT_GT(rects.at(&c).top, rects.at(&a).bottom);
    // A hidden control takes no room; a container is a row of its own, as tall as its content.
    EXPECT_GT(rects.at(&group).top, rects.at(&c).bottom);
    EXPECT_EQ(rects.at(&group).Width(), 300 - 16);
    EXPECT_GT(rects.at(&inner).top, rects.at(&group).top);
    EXPECT_LE(rects.at(&inner).bottom, rects.at(&group).bottom);
}

}  // namespace
}  // namespace qo::platform::ui
