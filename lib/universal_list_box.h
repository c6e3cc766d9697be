#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"
#include "platform/ui/control.h"
#include "platform/ui/timer.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window.h"

namespace qo::lib {

// The pick list: one entry of a list of texts, filtered as the person types (250 ms after the
// last change) and shown as a tree when entries are indented with leading blanks (one blank a
// level).
class TForm_UniversalListBox : public platform::ui::Window {
public:
    TForm_UniversalListBox();

    // Shows the search text without the change event.
    void SetFindText(std::string_view text);
    // Copies the entries, picks list or tree mode and fills the display.
    void SetStrings(const platform::StringList& list);
    void Fill();
    void LockView();
    void UnlockView();
    void SelectByIndex(int index);
    void SelectByText(std::string_view text);
    // The chosen entry's position in the entries, -1 without a selection, and its text.
    int ChosenIndex() const;
    std::string ChosenText() const;

    bool UseTreeView() const { return FUseTreeView; }
    int MaxTreeLevel() const { return fmaxTreeLewel; }
    bool FOnlymaxTreeLewel = false;

    platform::ui::Panel* SearchPanel;
    platform::ui::Edit* e_Szukaj;
    platform::ui::Label* l_Szukaj;
    platform::ui::ListBox* ListBox;
    platform::ui::TreeView* TreeView;
    platform::ui::Panel* ActionPanel;
    platform::ui::Button* BitBtn1;
    platform::ui::Button* BitBtn2;
    platform::ui::Timer* Timer1;

private:
    void SetUseTreeView(bool tree);
    void FillList(const std::string& key);
    void FillTree(const std::string& key);
    void SearchKeyDown(int& key, platform::ui::ShiftState shift);

    std::vector<std::string> FStrings;
    bool FUseTreeView = false;
    int fmaxTreeLewel = -1;
    bool IfFillListBox = false;
    bool fBreakFillListBox = false;
    int fLockViewCount = 0;
    std::string fFindText;
};

// The text an entry is matched by: upper-cased, without blanks, double quotes, commas, full
// stops, slashes and backquotes.
std::string UniversalListSearchKey(std::string_view text);

// Opens the pick list under `Control` (above it when there is no room below) and returns the
// chosen entry's position in `Lista`, or -1. `outTx` preselects an entry (when DefaultIndex is
// negative) and receives the chosen text; it is left alone on cancel. ATypListy 2 allows only
// entries of the deepest level. Without a control the dialog opens at the mouse pointer.
int ShowUniversalListBox(platform::ui::Window* Control, std::string_view Caption,
                         std::string_view FindText, const platform::StringList* Lista,
                         std::uint8_t ATypListy, std::string& outTx, int DefaultIndex);
int ShowUniversalListBox(const platform::ui::Control* Control, std::string_view Caption,
                         std::string_view FindText, const platform::StringList* Lista,
                         std::uint8_t ATypListy, std::string& outTx, int DefaultIndex);
int ShowUniversalListBoxAtCursor(std::string_view Caption, std::string_view FindText,
                                 const platform::StringList* Lista, std::uint8_t ATypListy,
                                 std::string& outTx);

}  // namespace qo::lib
