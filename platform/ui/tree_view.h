#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace qo::platform::ui {

class TreeNode {
public:
    TreeNode(std::string text, std::intptr_t data, TreeNode* parent);

    TreeNode* Parent() const { return parent_; }
    // 0 for a top-level node.
    int Level() const;
    const std::vector<std::unique_ptr<TreeNode>>& Children() const { return children_; }
    bool HasChildren() const { return !children_.empty(); }
    TreeNode& AddChild(std::string text, std::intptr_t data = 0);

    bool Expanded() const { return expanded_; }
    void Expand(bool recursive);
    void Collapse(bool recursive);
    void ToggleExpanded() { expanded_ = !expanded_; }
    // Every ancestor expanded.
    bool IsVisible() const;

    std::string text;
    std::intptr_t data = 0;

private:
    TreeNode* parent_;
    bool expanded_ = false;
    std::vector<std::unique_ptr<TreeNode>> children_;
};

class TreeView : public Control, public UpdateCounter {
public:
    TreeView(Window& window, std::string name, Control* parent);

    // Adds a node under `parent`, or at the top level for none.
    TreeNode& Add(TreeNode* parent, std::string text, std::intptr_t data = 0);
    void Clear();
    const std::vector<std::unique_ptr<TreeNode>>& TopItems() const { return root_.Children(); }
    // Every node, parents before their children, in display order.
    std::vector<TreeNode*> AllNodes() const;
    int Count() const { return static_cast<int>(AllNodes().size()); }
    TreeNode* NodeAt(int absolute_index) const;

    TreeNode* Selected() const { return selected_; }
    // Makes the node current (none to clear) and fires `on_change` when it changed.
    void Select(TreeNode* node);
    void DblClick();
    // `on_key_down` first (it may swallow the key by setting 0); then the navigation keys move
    // the selection among visible nodes.
    void KeyDown(int& key, ShiftState shift = {});

    bool read_only = false;
    bool hot_track = false;
    bool hide_selection = true;
    bool row_select = false;
    int indent = 19;
    int item_height = 16;
    Color line_color = kClDefault;

    std::function<void(TreeView&, TreeNode*)> on_change;
    std::function<void(TreeView&)> on_dbl_click;
    std::function<void(TreeView&, int& key, ShiftState)> on_key_down;

private:
    TreeNode root_;
    TreeNode* selected_ = nullptr;
};

}  // namespace qo::platform::ui
