#include <gtest/gtest.h>

#include <string>

#include "platform/ui/control.h"
#include "platform/ui/headless.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
namespace {

struct KeyCase {
    const char* name;
    int start;  // the current row before the key, -1 for none
    int key;
    int expected;  // the current row after it
};

// Fifteen rows, so that a page (ten rows) stops short of either end only sometimes.
const KeyCase kCases[] = {
    {"down from none", -1, kVkDown, 0},
    {"up from none", -1, kVkUp, 0},
    {"down", 3, kVkDown, 4},
    {"down at the end", 14, kVkDown, 14},
    {"up at the start", 0, kVkUp, 0},
    {"home", 7, kVkHome, 0},
    {"end", 2, kVkEnd, 14},
    {"page down", 2, kVkNext, 12},
    {"page down past the end", 9, kVkNext, 14},
    {"page up past the start", 4, kVkPrior, 0},
    {"page up", 12, kVkPrior, 2},
    {"other key", 5, kVkLeft, 5},
};

TEST(KeyNavigation, ListBoxRows) {
    HeadlessBackend ui;
    Window window("TList");
    ListBox& list = window.Add<ListBox>("ListBox");
    for (int i = 0; i < 15; ++i) list.Add("row " + std::to_string(i));
    for (const KeyCase& c : kCases) {
        list.SetItemIndex(c.start);
        int key = c.key;
        list.KeyDown(key);
        EXPECT_EQ(list.ItemIndex(), c.expected) << c.name;
    }
}

TEST(KeyNavigation, TreeViewVisibleNodes) {
    HeadlessBackend ui;
    Window window("TTree");
    TreeView& tree = window.Add<TreeView>("TreeView");
    std::vector<TreeNode*> rows;
    for (int i = 0; i < 15; ++i) rows.push_back(&tree.Add(nullptr, "node " + std::to_string(i)));
    // Children of a collapsed node are not rows.
    tree.Add(rows[3], "hidden");
    for (const KeyCase& c : kCases) {
        tree.Select(c.start < 0 ? nullptr : rows[c.start]);
        int key = c.key;
        tree.KeyDown(key);
        EXPECT_EQ(tree.Selected(), rows[c.expected]) << c.name;
    }
}

}  // namespace
}  // namespace qo::platform::ui
