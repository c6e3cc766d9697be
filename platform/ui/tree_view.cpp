#include "platform/ui/tree_view.h"

#include <algorithm>

#include "platform/ui/key_navigation.h"

namespace qo::platform::ui {

namespace {

void Collect(const TreeNode& node, std::vector<TreeNode*>& out) {
    for (const auto& child : node.Children()) {
        out.push_back(child.get());
        Collect(*child, out);
    }
}

}  // namespace

TreeNode::TreeNode(std::string node_text, std::intptr_t node_data, TreeNode* parent)
    : text(std::move(node_text)), data(node_data), parent_(parent) {}

int TreeNode::Level() const {
    int level = -1;
    for (const TreeNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

TreeNode& TreeNode::AddChild(std::string child_text, std::intptr_t child_data) {
    children_.push_back(std::make_unique<TreeNode>(std::move(child_text), child_data, this));
    return *children_.back();
}

void TreeNode::Expand(bool recursive) {
    expanded_ = true;
    if (recursive)
        for (auto& c : children_) c->Expand(true);
}

void TreeNode::Collapse(bool recursive) {
    expanded_ = false;
    if (recursive)
        for (auto& c : children_) c->Collapse(true);
}

bool TreeNode::IsVisible() const {
    for (const TreeNode* p = parent_; p && p->parent_; p = p->parent_)
        if (!p->expanded_) return false;
    return true;
}

TreeView::TreeView(Window& window, std::string name, Control* parent)
    : Control(window, std::move(name), parent), root_("", 0, nullptr) {}

TreeNode& TreeView::Add(TreeNode* parent, std::string text, std::intptr_t data) {
    return (parent ? *parent : root_).AddChild(std::move(text), data);
}

void TreeView::Clear() {
    root_ = TreeNode("", 0, nullptr);
    selected_ = nullptr;
}

std::vector<TreeNode*> TreeView::AllNodes() const {
    std::vector<TreeNode*> out;
    Collect(root_, out);
    return out;
}

TreeNode* TreeView::NodeAt(int absolute_index) const {
    auto all = AllNodes();
    if (absolute_index < 0 || absolute_index >= static_cast<int>(all.size())) return nullptr;
    return all[absolute_index];
}

void TreeView::Select(TreeNode* node) {
    if (node == selected_) return;
    selected_ = node;
    if (node)
        for (TreeNode* p = node->Parent(); p && p->Parent(); p = p->Parent()) p->Expand(false);
    if (on_change) on_change(*this, node);
}

void TreeView::DblClick() {
    if (on_dbl_click) on_dbl_click(*this);
}

void TreeView::KeyDown(int& key, ShiftState shift) {
    if (on_key_down) on_key_down(*this, key, shift);
    std::vector<TreeNode*> shown;
    for (TreeNode* n : AllNodes())
        if (n->IsVisible()) shown.push_back(n);
    if (shown.empty()) return;
    const auto it = std::find(shown.begin(), shown.end(), selected_);
    const int current = it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
    const std::optional<int> target =
        NavigationTarget(key, current, static_cast<int>(shown.size()));
    if (target) Select(shown[*target]);
}

}  // namespace qo::platform::ui
