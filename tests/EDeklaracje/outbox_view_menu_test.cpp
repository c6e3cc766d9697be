// The viewers' menu of the outbox window: zoom, copy of the whole page, and a search that finds
// nothing.

#include <gtest/gtest.h>

#include "EDeklaracje/poczta_edeklaracje_form.h"
#include "EDeklaracje/xml_data.h"
#include "platform/ui/headless.h"
#include "platform/ui/html_view.h"
#include "platform/ui/menu.h"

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

    const int size = viewer.default_font_size;
    const int loads = viewer.LoadCount();
    EXPECT_TRUE(menu.Find("mi_ZoomIn")->Click());
    EXPECT_EQ(viewer.default_font_size, size + 3);
    EXPECT_GT(viewer.LoadCount(), loads);

    EXPECT_TRUE(menu.Find("mi_Copy")->Click());
    EXPECT_NE(backend.Clipboard().find("Dane XML przed podpisaniem:"), std::string::npos)
        << backend.Clipboard();
    EXPECT_EQ(viewer.SelLength(), 0);

    backend.AnswerFind("brak-tekstu");
    backend.AnswerBox("Informacja", "Nie znaleziono tekstu brak-tekstu!",
                      platform::ui::MsgResult::OK);
    EXPECT_TRUE(menu.Find("mi_Find")->Click());
    EXPECT_TRUE(backend.TranscriptHas("Nie znaleziono tekstu brak-tekstu!"));
}

}  // namespace
}  // namespace qo::edeklaracje
