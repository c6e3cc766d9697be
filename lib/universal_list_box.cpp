#include "lib/universal_list_box.h"

#include <algorithm>
#include <exception>

#include "lib/orvik_form.h"
#include "lib/window_layouts.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/ui/app.h"

namespace qo::lib {

using platform::Trim;

namespace ui = platform::ui;

namespace {

int Indentation(const std::string& entry) {
    return static_cast<int>(
        std::find_if(entry.begin(), entry.end(), [](char c) { return c != ' '; }) - entry.begin());
}

struct Placement {
    ui::Point p;
    int control_height = 0;
    ui::Window* owner = nullptr;
};

int ShowPlaced(const Placement* placement, std::string_view Caption, std::string_view FindText,
               const platform::StringList& Lista, std::uint8_t ATypListy, std::string& outTx,
               int DefaultIndex) {
    TForm_UniversalListBox dialog;
    dialog.caption = Caption;
    dialog.SetFindText(FindText);
    dialog.FOnlymaxTreeLewel = ATypListy == 2;
    dialog.SetStrings(Lista);
    const int w = dialog.client_width;
    const int h = dialog.client_height;
    if (placement) {
        dialog.owner = placement->owner;
        ui::Point p = placement->p;
        const ui::Rect area = WorkAreaAt(p);
        if (p.y + h > area.bottom) p.y = p.y - placement->control_height - h;
        if (p.x + w > area.right) p.x = area.right - w;
        dialog.left = p.x;
        dialog.top = p.y;
    } else {
        dialog.owner = ui::App().ActiveWindow();
        const ui::Point pointer = GetMouseCursorPos();
        dialog.top = pointer.y;
        dialog.left = pointer.x - 20;
        const ui::Rect area = WorkAreaAt({dialog.left, dialog.top});
        if (dialog.top + h > area.bottom) dialog.top = pointer.y - h;
        if (dialog.top < 0) dialog.top = 0;
        if (dialog.left + w > area.right) dialog.left = area.right - w;
        if (dialog.left < 0) dialog.left = 0;
    }
    try {
        if (placement && DefaultIndex >= 0)
            dialog.SelectByIndex(DefaultIndex);
        else if (!outTx.empty())
            dialog.SelectByText(outTx);
    } catch (const std::exception&) {
        // Shown without a preselection.
    }
    if (dialog.ShowModal() != ui::ModalResult::OK) return -1;
    outTx = dialog.ChosenText();
    return dialog.ChosenIndex();
}

}  // namespace

std::string UniversalListSearchKey(std::string_view text) {
    std::string key = platform::AnsiUpperCase(text);
    std::erase_if(key, [](char c) {
        return c == ' ' || c == '"' || c == ',' || c == '.' || c == '/' || c == '`';
    });
    return key;
}

TForm_UniversalListBox::TForm_UniversalListBox() : ui::Window("TForm_UniversalListBox") {
    name = "Form_UniversalListBox";
    border_style = ui::BorderStyle::SizeToolWin;
    client_width = 425;
    client_height = 406;

    SearchPanel = &Add<ui::Panel>("SearchPanel");
    SearchPanel->align = ui::Align::Top;
    SearchPanel->height = 32;
    SearchPanel->color = ui::kClWindow;
    e_Szukaj = &Add<ui::Edit>("e_Szukaj", SearchPanel);
    e_Szukaj->width = 121;
    l_Szukaj = &Add<ui::Label>("l_Szukaj", SearchPanel);
    l_Szukaj->caption = "< &Szukaj";
    l_Szukaj->focus_control = "e_Szukaj";

    ListBox = &Add<ui::ListBox>("ListBox");
    ListBox->align = ui::Align::Client;
    ListBox->item_height = 13;
    TreeView = &Add<ui::TreeView>("TreeView");
    TreeView->align = ui::Align::Client;
    TreeView->visible = false;
    TreeView->read_only = true;
    TreeView->hot_track = true;
    TreeView->indent = 19;
    TreeView->font_name = "Arial";
    TreeView->font_size = 12;
    TreeView->item_height = 18;
    TreeView->hide_selection = false;

    ActionPanel = &Add<ui::Panel>("ActionPanel");
    ActionPanel->align = ui::Align::Bottom;
    ActionPanel->height = 31;
    BitBtn1 = &Add<ui::Button>("BitBtn1", ActionPanel);
    BitBtn1->caption = "Wybierz";
    BitBtn1->default_button = true;
    BitBtn1->modal_result = ui::ModalResult::OK;
    BitBtn2 = &Add<ui::Button>("BitBtn2", ActionPanel);
    BitBtn2->caption = "Zamknij";
    BitBtn2->cancel_button = true;
    BitBtn2->modal_result = ui::ModalResult::Cancel;

    Timer1 = &Add<ui::Timer>("Timer1", nullptr, 250);
    PlacePickListControls(*this);

    BitBtn1->on_click = [this](ui::Button&) {
        if (ChosenIndex() < 0) SetModalResult(ui::ModalResult::Cancel);
    };
    auto dbl_click = [this] {
        if (BitBtn1->enabled) BitBtn1->Click();
    };
    ListBox->on_dbl_click = [dbl_click](ui::ListBox&) { dbl_click(); };
    TreeView->on_dbl_click = [dbl_click](ui::TreeView&) { dbl_click(); };
    TreeView->on_change = [this](ui::TreeView&, ui::TreeNode* node) {
        if (FOnlymaxTreeLewel) BitBtn1->enabled = node && node->Level() == fmaxTreeLewel;
    };
    TreeView->on_key_down = [this](ui::TreeView& tree, int& key, ui::ShiftState shift) {
        ui::TreeNode* node = tree.Selected();
        if (key == ui::kVkReturn && shift.None() && FOnlymaxTreeLewel && node &&
            node->Level() != fmaxTreeLewel) {
            node->ToggleExpanded();
            key = 0;
        }
    };
    e_Szukaj->on_change = [this](ui::Edit& edit) {
        fFindText = edit.Text();
        Timer1->Restart();
    };
    e_Szukaj->on_key_down = [this](ui::Edit&, int& key, ui::ShiftState shift) {
        SearchKeyDown(key, shift);
    };
    e_Szukaj->on_key_press = [this](ui::Edit&, char32_t& ch) {
        if (FUseTreeView && ch == 10) ch = 0;
    };
    Timer1->on_timer = [this](ui::Timer& timer) {
        timer.SetEnabled(false);
        if (!IfFillListBox) {
            LockView();
            fBreakFillListBox = false;
            Fill();
            UnlockView();
        } else {
            fBreakFillListBox = true;
            timer.SetEnabled(true);
        }
    };
    on_show = [this](ui::Window&) { FocusControl(e_Szukaj); };
}

void TForm_UniversalListBox::SetFindText(std::string_view text) {
    e_Szukaj->SetTextSilently(text);
    fFindText = text;
}

void TForm_UniversalListBox::SetUseTreeView(bool tree) {
    FUseTreeView = tree;
    TreeView->visible = tree;
    ListBox->visible = !tree;
}

void TForm_UniversalListBox::SetStrings(const platform::StringList& list) {
    FStrings = list.Strings();
    SetUseTreeView(false);
    for (const std::string& entry : FStrings) {
        if (!entry.empty() && entry.front() == ' ') {
            SetUseTreeView(true);
            break;
        }
    }
    Fill();
}

void TForm_UniversalListBox::LockView() {
    if (fLockViewCount++ > 0) return;
    if (FUseTreeView)
        TreeView->BeginUpdate();
    else
        ListBox->BeginUpdate();
}

void TForm_UniversalListBox::UnlockView() {
    if (fLockViewCount == 0 || --fLockViewCount > 0) return;
    if (FUseTreeView)
        TreeView->EndUpdate();
    else
        ListBox->EndUpdate();
}

void TForm_UniversalListBox::Fill() {
    if (IfFillListBox) return;
    IfFillListBox = true;
    const std::string key = UniversalListSearchKey(fFindText);
    try {
        if (FUseTreeView)
            FillTree(key);
        else
            FillList(key);
    } catch (...) {
        IfFillListBox = false;
        throw;
    }
    IfFillListBox = false;
}

void TForm_UniversalListBox::FillList(const std::string& key) {
    LockView();
    ListBox->Clear();
    for (std::size_t i = 0; i < FStrings.size(); ++i) {
        if (fBreakFillListBox) {
            ListBox->Clear();
            break;
        }
        if (key.empty() || UniversalListSearchKey(FStrings[i]).find(key) != std::string::npos)
            ListBox->Add(FStrings[i], static_cast<std::intptr_t>(i));
    }
    UnlockView();
}

void TForm_UniversalListBox::FillTree(const std::string& key) {
    const std::size_t n = FStrings.size();
    std::vector<int> indent(n);
    std::vector<bool> matched(n, false);
    std::vector<bool> shown(n, false);
    // Backwards, so that an ancestor of a shown entry is known to be shown.
    int level = 0;
    for (std::size_t k = n; k-- > 0;) {
        if (fBreakFillListBox) {
            TreeView->Clear();
            return;
        }
        indent[k] = Indentation(FStrings[k]);
        if (!key.empty())
            matched[k] = UniversalListSearchKey(FStrings[k]).find(key) != std::string::npos;
        fmaxTreeLewel = std::max(fmaxTreeLewel, indent[k]);
        if (key.empty() || matched[k] || indent[k] < level) {
            shown[k] = true;
            level = indent[k];
        }
    }
    BitBtn1->enabled = !FOnlymaxTreeLewel;

    LockView();
    TreeView->Clear();
    // The nodes made so far that may still get children, deepest last.
    std::vector<std::pair<int, ui::TreeNode*>> open;
    for (std::size_t k = 0; k < n; ++k) {
        if (fBreakFillListBox) {
            TreeView->Clear();
            UnlockView();
            return;
        }
        if (!shown[k]) continue;
        while (!open.empty() && open.back().first >= indent[k]) open.pop_back();
        ui::TreeNode* parent = open.empty() ? nullptr : open.back().second;
        ui::TreeNode& node =
            TreeView->Add(parent, FStrings[k].substr(static_cast<std::size_t>(indent[k])),
                          static_cast<std::intptr_t>(k));
        open.emplace_back(indent[k], &node);
        if (matched[k] && indent[k] == fmaxTreeLewel)
            for (ui::TreeNode* p = node.Parent(); p && p->Parent(); p = p->Parent())
                p->Expand(false);
    }
    if (!TreeView->Selected() && !TreeView->TopItems().empty())
        TreeView->Select(TreeView->TopItems().front().get());
    UnlockView();
}

void TForm_UniversalListBox::SearchKeyDown(int& key, ui::ShiftState shift) {
    ui::TreeNode* node = TreeView->Selected();
    if (FUseTreeView) {
        if (key == ui::kVkInsert || key == ui::kVkAdd || (key == ui::kVkReturn && shift.ctrl)) {
            if (node) node->Expand(true);
            key = 0;
            return;
        }
        if (key == ui::kVkReturn && shift.None() && node) node->ToggleExpanded();
        if (key == ui::kVkSubtract) {
            if (node) node->Collapse(true);
            key = 0;
            return;
        }
    }
    if (!shift.None()) return;
    switch (key) {
        case ui::kVkPrior:
        case ui::kVkNext:
        case ui::kVkEnd:
        case ui::kVkHome:
        case ui::kVkUp:
        case ui::kVkDown: {
            const int posted = key;
            ui::App().Dispatch().Post([this, posted] {
                int k = posted;
                if (FUseTreeView)
                    TreeView->KeyDown(k);
                else
                    ListBox->KeyDown(k);
            });
            key = 0;
            break;
        }
        case ui::kVkReturn:
            if (BitBtn1->enabled) {
                BitBtn1->Click();
                key = 0;
            }
            break;
        default:
            break;
    }
}

void TForm_UniversalListBox::SelectByIndex(int index) {
    if (FUseTreeView)
        TreeView->Select(TreeView->NodeAt(index));
    else
        ListBox->SetItemIndex(index);
}

void TForm_UniversalListBox::SelectByText(std::string_view text) {
    const std::string wanted = platform::AnsiUpperCase(Trim(text));
    int position = -1;
    for (std::size_t i = 0; i < FStrings.size(); ++i) {
        if (platform::AnsiUpperCase(Trim(FStrings[i])) == wanted) {
            position = static_cast<int>(i);
            break;
        }
    }
    if (position < 0) return;
    if (FUseTreeView) {
        for (ui::TreeNode* n : TreeView->AllNodes()) {
            if (n->data == position) {
                TreeView->Select(n);
                return;
            }
        }
    } else {
        for (int row = 0; row < ListBox->Count(); ++row) {
            if (ListBox->Items()[row].data == position) {
                ListBox->SetItemIndex(row);
                return;
            }
        }
    }
}

int TForm_UniversalListBox::ChosenIndex() const {
    if (FUseTreeView)
        return TreeView->Selected() ? static_cast<int>(TreeView->Selected()->data) : -1;
    const int row = ListBox->ItemIndex();
    return row < 0 ? -1 : static_cast<int>(ListBox->Items()[row].data);
}

std::string TForm_UniversalListBox::ChosenText() const {
    if (FUseTreeView) return TreeView->Selected() ? TreeView->Selected()->text : std::string();
    const int row = ListBox->ItemIndex();
    return row < 0 ? std::string() : ListBox->Items()[row].text;
}

int ShowUniversalListBox(ui::Window* Control, std::string_view Caption, std::string_view FindText,
                         const platform::StringList* Lista, std::uint8_t ATypListy,
                         std::string& outTx, int DefaultIndex) {
    if (!Control) return ShowUniversalListBoxAtCursor(Caption, FindText, Lista, ATypListy, outTx);
    if (!Lista) return -1;
    Placement placement;
    placement.p = {Control->left, Control->top + Control->client_height};
    placement.control_height = Control->client_height;
    placement.owner = Control;
    return ShowPlaced(&placement, Caption, FindText, *Lista, ATypListy, outTx, DefaultIndex);
}

int ShowUniversalListBox(const ui::Control* Control, std::string_view Caption,
                         std::string_view FindText, const platform::StringList* Lista,
                         std::uint8_t ATypListy, std::string& outTx, int DefaultIndex) {
    if (!Control) return ShowUniversalListBoxAtCursor(Caption, FindText, Lista, ATypListy, outTx);
    if (!Lista) return -1;
    // Bottom-left corner of the control in screen coordinates.
    Placement placement;
    placement.p = {Control->left, Control->top + Control->height};
    for (const ui::Control* p = Control->Parent(); p; p = p->Parent()) {
        placement.p.x += p->left;
        placement.p.y += p->top;
    }
    placement.p.x += Control->OwnerWindow().left;
    placement.p.y += Control->OwnerWindow().top;
    placement.control_height = Control->height;
    placement.owner = &Control->OwnerWindow();
    return ShowPlaced(&placement, Caption, FindText, *Lista, ATypListy, outTx, DefaultIndex);
}

int ShowUniversalListBoxAtCursor(std::string_view Caption, std::string_view FindText,
                                 const platform::StringList* Lista, std::uint8_t ATypListy,
                                 std::string& outTx) {
    if (!Lista) return -1;
    return ShowPlaced(nullptr, Caption, FindText, *Lista, ATypListy, outTx, -1);
}

}  // namespace qo::lib
