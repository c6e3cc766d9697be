// The viewers' menu of the outbox window: zoom, copy of the whole page, a search that finds
// nothing, and the menu's shortcuts.

#include <gtest/gtest.h>

#include "EDeklaracje/poczta_edeklaracje_form.h"
#include "EDeklaracje/xml_data.h"
#include "platform/ui/headless.h"
#include "platform/ui/html_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/page_control.h"

namespace qo::edeklaracje {
namespace {

using platform::ui::HtmlView;
using platform::ui::PopupMenu;

TEST(OutboxViewMenuTest, ZoomCopyAndFindOnTheDocumentsPage) {
    platform::ui::HeadlessBackend backend;
    TXMLDataList list;
    auto data = std::make_unique<TXMLData>();
    data->FTitle = "PIT-11";
    data->FXML = "<Deklaracja><P>1</P></Deklaracja>";
    list.Add(std::move(data));
    TPocztaEDeklaracje_Form form;
    form.SetXMLDataList(&list);
    auto& menu = form.Get<PopupMenu>("pm_View");
    auto& viewer = form.Get<HtmlView>("hv_XML");

    // Both values are read before the command, so the checks do not depend on the default font
    // size or on how often the page was loaded while the form was set up.
    const int size = viewer.default_font_size;
    const int loads = viewer.LoadCount();
    EXPECT_TRUE(menu.Find("mi_ZoomIn")->Click());
    EXPECT_EQ(viewer.default_font_size, size + 3);
    // A new size shows only after the page is loaded again; how many loads that takes is left
    // open.
    EXPECT_GT(viewer.LoadCount(), loads);

    EXPECT_TRUE(menu.Find("mi_Copy")->Click());
    // This heading belongs to the page and not to the XML, so finding it proves that the page was
    // copied and not just the document.
    EXPECT_NE(backend.Clipboard().find("Dane XML przed podpisaniem:"), std::string::npos)
        << backend.Clipboard();
    // The copy must not leave the page selected.
    EXPECT_EQ(viewer.SelLength(), 0);

    // The search dialog and the box that reports no match both open inside the Click below, so
    // their answers are queued first.
    backend.AnswerFind("brak-tekstu");
    backend.AnswerBox("Informacja", "Nie znaleziono tekstu brak-tekstu!",
                      platform::ui::MsgResult::OK);
    EXPECT_TRUE(menu.Find("mi_Find")->Click());
    EXPECT_TRUE(backend.TranscriptHas("Nie znaleziono tekstu brak-tekstu!"));
}

TEST(OutboxViewMenuTest, ShortcutsRunTheViewersCommands) {
    using platform::ui::kVkAdd;
    using platform::ui::kVkSubtract;
    using platform::ui::ShiftState;
    // The second flag is Ctrl; the last case of the table also sets the third, Alt.
    const ShiftState ctrl{false, true, false};
    struct Case {
        const char* name;
        int key;
        ShiftState shift;
        bool formTab;
        // Whether the form used up the key. A key it does not take must go on to the control that
        // has the focus.
        bool taken;
        int fontChange;
        bool copied;
        bool found;
        bool printed;
    };
    // Each case gives the result of all the commands, so a shortcut that also sets off another one
    // fails as well.
    const Case cases[] = {
        {"Ctrl and numeric plus zooms in", kVkAdd, ctrl, false, true, 3, false, false, false},
        {"Ctrl and numeric minus zooms out", kVkSubtract, ctrl, false, true, -3, false, false,
         false},
        {"no zoom on the form view", kVkAdd, ctrl, true, false, 0, false, false, false},
        {"Ctrl+C copies", 'C', ctrl, false, true, 0, true, false, false},
        {"Ctrl+F searches", 'F', ctrl, false, true, 0, false, true, false},
        {"Ctrl+P prints", 'P', ctrl, false, true, 0, false, false, true},
        {"C alone is left to the control", 'C', {}, false, false, 0, false, false, false},
        {"Ctrl+Alt+C is no shortcut",
         'C',
         {false, true, true},
         false,
         false,
         0,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        platform::ui::HeadlessBackend backend;
        // The letter P occurs in the document, so a search that runs ends with a selection. Both
        // answers are queued for every case, although at most one is used.
        backend.AnswerFind("P");
        backend.AnswerPrintDialog(true);
        TXMLDataList list;
        auto data = std::make_unique<TXMLData>();
        data->FTitle = "PIT-11";
        data->FXML = "<Deklaracja><P>1</P></Deklaracja>";
        list.Add(std::move(data));
        TPocztaEDeklaracje_Form form;
        form.SetXMLDataList(&list);
        auto& viewer = form.Get<HtmlView>("hv_XML");
        // Tab 1 is the form view, where zooming is not offered, so the key must be left alone.
        if (c.formTab) form.Get<platform::ui::TabControl>("tc_XML").SetTabIndex(1);
        // Read after the tab change, so that only an effect of the key can show as a difference.
        const int size = viewer.default_font_size;

        // KeyDown takes the key by reference and sets it to 0 when it has handled it, so it needs
        // a copy that can be changed.
        int key = c.key;
        form.KeyDown(key, c.shift);
        EXPECT_EQ(key == 0, c.taken) << c.name;
        EXPECT_EQ(viewer.default_font_size, size + c.fontChange) << c.name;
        EXPECT_EQ(!backend.Clipboard().empty(), c.copied) << c.name;
        EXPECT_EQ(viewer.SelLength() > 0, c.found) << c.name;
        EXPECT_EQ(backend.PrintCount() > 0, c.printed) << c.name;
    }
}

}  // namespace
}  // namespace qo::edeklaracje
