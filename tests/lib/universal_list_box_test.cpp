#include "lib/universal_list_box.h"

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/headless.h"

namespace qo::lib {
namespace {

namespace ui = platform::ui;

platform::StringList List(std::initializer_list<const char*> entries) {
    platform::StringList list;
    for (const char* e : entries) list.Add(e);
    return list;
}

std::string Shown(const TForm_UniversalListBox& d) {
    std::string out;
    if (d.UseTreeView()) {
        for (ui::TreeNode* n : d.TreeView->AllNodes())
            out += std::string(static_cast<std::size_t>(n->Level()), '>') + n->text + ";";
    } else {
        for (const auto& item : d.ListBox->Items()) out += item.text + ";";
    }
    return out;
}

class PickListTest : public ::testing::Test {
protected:
    PickListTest() {
        ui.SetFailureReporter([](const std::string& m) { ADD_FAILURE() << m; });
    }
    // Runs the dialog with a handler acting on it.
    void OnDialog(std::function<void(TForm_UniversalListBox&)> act) {
        ui.OnModal("TForm_UniversalListBox",
                   [act](ui::Window& w) { act(static_cast<TForm_UniversalListBox&>(w)); });
    }
    void Type(TForm_UniversalListBox& d, const char* text) {
        d.e_Szukaj->SelectAll();
        d.e_Szukaj->Type(text);
        ui.Advance(250);
    }
    int Key(TForm_UniversalListBox& d, int key, ui::ShiftState shift = {}) {
        d.KeyDown(key, shift);
        ui.ProcessMessages();
        return key;
    }
    ui::HeadlessBackend ui;
    const platform::StringList tree = List({"Polska", " Mazowieckie", "  Warszawa", "  Radom",
                                            " Małopolskie", "  Kraków", "Niemcy", " Bawaria"});
};

TEST(UniversalListSearchKey, CaseRemovedCharactersAndPolishLetters) {
    struct Case {
        const char* search;
        const char* entry;
        bool match;
    };
    const Case cases[] = {
        {"A.B", "a b", true},
        {"żółw", "ŻÓŁW morski", true},
        {"ZOLW", "żółw", false},
        {"\"Urząd\"/`Skarbowy`", "urząd skarbowy, Warszawa", true},
        {"us,wa", "US WARSZAWA", true},
        {"b a", "a b", false},
        {"Ą", "ą", true},
    };
    for (const Case& c : cases) {
        const bool match = UniversalListSearchKey(c.entry).find(UniversalListSearchKey(c.search)) !=
                           std::string::npos;
        EXPECT_EQ(match, c.match) << c.search << " in " << c.entry;
    }
    EXPECT_EQ(UniversalListSearchKey(" . , "), "");
}

TEST_F(PickListTest, FlatListFilterKeepsTheOriginalPosition) {
    const auto list = List({"Warszawa", "Kraków", "Radom", "Kraśnik"});
    std::string seen_before, seen_after;
    OnDialog([&](TForm_UniversalListBox& d) {
        EXPECT_FALSE(d.UseTreeView());
        EXPECT_EQ(d.caption, "Miasto");
        Type(d, "kra");
        seen_after = Shown(d);
        Key(d, ui::kVkDown);  // posted to the list
        EXPECT_EQ(d.ListBox->ItemIndex(), 0);
        Key(d, ui::kVkDown);
        EXPECT_EQ(d.ListBox->ItemIndex(), 1);
        Key(d, ui::kVkReturn);
    });
    std::string out;
    EXPECT_EQ(ShowUniversalListBoxAtCursor("Miasto", "", &list, 0, out), 3);
    EXPECT_EQ(seen_after, "Kraków;Kraśnik;");
    EXPECT_EQ(out, "Kraśnik");
}

TEST_F(PickListTest, TypingIsDebounced) {
    const auto list = List({"Warszawa", "Radom", "Radomsko"});
    OnDialog([&](TForm_UniversalListBox& d) {
        d.e_Szukaj->Type("r");
        ui.Advance(200);
        d.e_Szukaj->Type("a");
        ui.Advance(100);  // 300 ms after the first key, 100 after the last
        EXPECT_EQ(Shown(d), "Warszawa;Radom;Radomsko;");
        ui.Advance(149);
        EXPECT_EQ(Shown(d), "Warszawa;Radom;Radomsko;");
        ui.Advance(1);
        EXPECT_EQ(Shown(d), "Radom;Radomsko;");
        d.e_Szukaj->Type("domsko");
        ui.Advance(250);
        EXPECT_EQ(Shown(d), "Radomsko;");
        Type(d, " . ");
        EXPECT_EQ(Shown(d), "Warszawa;Radom;Radomsko;");
        d.BitBtn2->Click();
    });
    std::string out = "bez zmian";
    EXPECT_EQ(ShowUniversalListBoxAtCursor("", "", &list, 0, out), -1);
    EXPECT_EQ(out, "bez zmian");
}

TEST_F(PickListTest, TreeFilteringShowsAncestorsOnly) {
    OnDialog([&](TForm_UniversalListBox& d) {
        EXPECT_TRUE(d.UseTreeView());
        EXPECT_EQ(Shown(d),
                  "Polska;>Mazowieckie;>>Warszawa;>>Radom;>Małopolskie;>>Kraków;Niemcy;>"
                  "Bawaria;");
        Type(d, "rad");
        EXPECT_EQ(Shown(d), "Polska;>Mazowieckie;>>Radom;");
        ui::TreeNode* radom = d.TreeView->AllNodes()[2];
        EXPECT_TRUE(radom->IsVisible());  // a deepest-level match is unfolded
        EXPECT_EQ(d.TreeView->Selected()->text, "Polska");
        Type(d, "mazow");
        EXPECT_EQ(Shown(d), "Polska;>Mazowieckie;");
        d.TreeView->Select(d.TreeView->AllNodes()[1]);
        d.BitBtn1->Click();
    });
    std::string out;
    EXPECT_EQ(ShowUniversalListBoxAtCursor("", "", &tree, 0, out), 1);
    EXPECT_EQ(out, "Mazowieckie");
}

TEST_F(PickListTest, OnlyDeepestLevelWithType2) {
    OnDialog([&](TForm_UniversalListBox& d) {
        EXPECT_EQ(d.MaxTreeLevel(), 2);
        ui::TreeNode* polska = d.TreeView->TopItems()[0].get();
        EXPECT_EQ(d.TreeView->Selected(), polska);
        d.TreeView->Select(polska->Children()[0].get());
        EXPECT_FALSE(d.BitBtn1->enabled);
        ui::TreeNode* mazowieckie = d.TreeView->Selected();
        const bool expanded = mazowieckie->Expanded();
        EXPECT_EQ(Key(d, ui::kVkReturn), ui::kVkReturn);  // toggles, the dialog stays open
        EXPECT_NE(mazowieckie->Expanded(), expanded);
        EXPECT_EQ(d.GetModalResult(), ui::ModalResult::None);
        Key(d, ui::kVkSubtract);
        EXPECT_FALSE(mazowieckie->Expanded());
        Key(d, ui::kVkInsert);
        EXPECT_TRUE(mazowieckie->Expanded());
        d.TreeView->Select(mazowieckie->Children()[1].get());  // Radom
        EXPECT_TRUE(d.BitBtn1->enabled);
        Key(d, ui::kVkReturn);
    });
    std::string out;
    EXPECT_EQ(ShowUniversalListBoxAtCursor("", "", &tree, 2, out), 3);
    EXPECT_EQ(out, "Radom");
}

TEST_F(PickListTest, PreselectionAndOkWithoutChoice) {
    const auto list = List({"Warszawa", "Kraków", "Radom"});
    std::string preselected;
    OnDialog([&](TForm_UniversalListBox& d) {
        preselected = d.ChosenText();
        d.ListBox->SetItemIndex(-1);
        d.BitBtn1->Click();  // nothing chosen: Cancel
    });
    ui::Window owner("TSelectFormulToSend_Form");
    std::string out = " kraków ";
    EXPECT_EQ(ShowUniversalListBox(&owner, "", "", &list, 0, out, -1), -1);
    EXPECT_EQ(preselected, "Kraków");
    EXPECT_EQ(out, " kraków ");
    EXPECT_EQ(ShowUniversalListBox(&owner, "", "", &list, 0, out, 2), -1);
    EXPECT_EQ(preselected, "Radom");
    EXPECT_EQ(ShowUniversalListBox(&owner, "", "", nullptr, 0, out, 2), -1);
    EXPECT_EQ(ui.ModalCount("TForm_UniversalListBox"), 2);
}

TEST_F(PickListTest, Placement) {
    struct Case {
        const char* name;
        int left, top, height;  // the control window
        int want_left, want_top;
    };
    // Work area 1000 x 800; the dialog is 425 x 406.
    const Case cases[] = {
        {"below the control", 100, 100, 200, 100, 300},
        {"above when no room below", 100, 300, 200, 100, 300 + 200 - 200 - 406},
        {"moved left at the right edge", 800, 100, 200, 1000 - 425, 300},
    };
    const auto list = List({"a"});
    for (const Case& c : cases) {
        ui.SetMonitors({{0, 0, 1000, 800}});
        ui::Point at;
        ui::Window* owner_seen = nullptr;
        OnDialog([&](TForm_UniversalListBox& d) {
            at = {d.left, d.top};
            owner_seen = d.owner;
            d.BitBtn2->Click();
        });
        ui::Window control("TSelectFormulToSend_Form");
        control.left = c.left;
        control.top = c.top;
        control.client_height = c.height;
        std::string out;
        ShowUniversalListBox(&control, "", "", &list, 0, out, -1);
        EXPECT_EQ(at, (ui::Point{c.want_left, c.want_top})) << c.name;
        EXPECT_EQ(owner_seen, &control) << c.name;
    }
    // At the pointer: 20 pixels left of it, or ending at it when there is no room below.
    const struct {
        ui::Point pointer;
        ui::Point want;
    } cursor_cases[] = {{{300, 200}, {280, 200}},
                        {{300, 700}, {280, 294}},
                        {{10, 10}, {0, 10}},
                        {{990, 10}, {575, 10}}};
    for (const auto& c : cursor_cases) {
        ui.SetPointer(c.pointer);
        ui::Point at;
        OnDialog([&](TForm_UniversalListBox& d) {
            at = {d.left, d.top};
            d.BitBtn2->Click();
        });
        std::string out;
        ShowUniversalListBoxAtCursor("", "", &list, 0, out);
        EXPECT_EQ(at, c.want) << c.pointer.x << "," << c.pointer.y;
    }
}

}  // namespace
}  // namespace qo::lib
