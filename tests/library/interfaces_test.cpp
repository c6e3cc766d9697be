#include "library/interfaces.h"

#include <gtest/gtest.h>

#include "include/QendroOrvikLib.h"
#include "lib/report_form.h"
#include "library/bstr.h"
#include "platform/ui/headless.h"

namespace qo::library {
namespace {

// A host event sink that counts its references.
struct CountingEvents {
    IHTMLBrowserEvent intf;
    int refs;
};

QO_HRESULT EventsQuery(IHTMLBrowserEvent*, const QO_GUID*, void**) { return QO_E_NOINTERFACE; }
uint32_t EventsAddRef(IHTMLBrowserEvent* self) {
    return static_cast<uint32_t>(++reinterpret_cast<CountingEvents*>(self)->refs);
}
uint32_t EventsRelease(IHTMLBrowserEvent* self) {
    return static_cast<uint32_t>(--reinterpret_cast<CountingEvents*>(self)->refs);
}
void EventsClicked(IHTMLBrowserEvent*, QO_BSTR, QO_BSTR* result) { *result = nullptr; }
const IHTMLBrowserEventVtbl kEventsVtbl = {EventsQuery, EventsAddRef, EventsRelease, EventsClicked};

TEST(InterfacesTest, BrowserObjectLivesUntilUnloadWithItsEvents) {
    CountingEvents events{{&kEventsVtbl}, 1};
    IHTMLBrowserIntf* first = nullptr;
    GetHTMLBrowserIntf(&first);
    ASSERT_NE(first, nullptr);
    first->lpVtbl->SetEvents(first, &events.intf);
    EXPECT_EQ(events.refs, 2) << "the object holds its sink";
    first->lpVtbl->Release(first);

    IHTMLBrowserIntf* again = nullptr;
    GetHTMLBrowserIntf(&again);
    EXPECT_EQ(again, first) << "the host's releases never free it";
    IHTMLBrowserEvent* got = nullptr;
    again->lpVtbl->GetEvents(again, &got);
    EXPECT_EQ(got, &events.intf);
    got->lpVtbl->Release(got);
    again->lpVtbl->SetEvents(again, nullptr);
    EXPECT_EQ(events.refs, 1);
    again->lpVtbl->Release(again);
}

// A host that records what the check boxes say and answers with a new page.
struct AnsweringEvents {
    IHTMLBrowserEvent intf;
    int refs;  // where the counting sink keeps its count
    std::vector<std::string> got;
};
void AnsweringClicked(IHTMLBrowserEvent* self, QO_BSTR Text, QO_BSTR* result) {
    reinterpret_cast<AnsweringEvents*>(self)->got.push_back(BstrToUtf8(Text));
    *result = Utf8ToBstr("html=<p>Nowa strona</p>");
}
const IHTMLBrowserEventVtbl kAnsweringVtbl = {EventsQuery, EventsAddRef, EventsRelease,
                                              AnsweringClicked};

TEST(InterfacesTest, HtmlWindowWithACheckBoxAndPrintout) {
    platform::ui::HeadlessBackend ui;
    AnsweringEvents events{{&kAnsweringVtbl}, 1, {}};
    IHTMLBrowserIntf* browser = nullptr;
    GetHTMLBrowserIntf(&browser);
    browser->lpVtbl->SetEvents(browser, &events.intf);
    std::string shown;
    bool ticked = false;
    ui.OnModal("Tform_Raport", [&](platform::ui::Window& w) {
        auto& form = static_cast<lib::Tform_Raport&>(w);
        auto& box = w.Get<platform::ui::CheckBox>("a");
        ticked = box.Checked() && box.caption == "Zgoda";
        box.Click();
        shown = form.HTMLViewer1->Page().text;
        w.SetModalResult(platform::ui::ModalResult::OK);
    });
    ui.AnswerPrintDialog(false);
    QO_BSTR html = Utf8ToBstr("<p>Treść</p>");
    QO_BSTR caption = Utf8ToBstr("Zgoda na wysyłkę");
    QO_BSTR params = Utf8ToBstr("checkbox=a,Zgoda,1\r\nprint=1\r\ninne=x");
    EXPECT_FALSE(browser->lpVtbl->OpenHTMLWindow(browser, 0, html, caption, params));
    qo_SysFreeString(html);
    qo_SysFreeString(caption);
    qo_SysFreeString(params);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(events.got, std::vector<std::string>{"CheckBox=a,\"Zgoda\",0\r\n"});
    EXPECT_EQ(shown, "Nowa strona");
    int printDialogs = 0;
    for (const std::string& line : ui.Transcript())
        printDialogs += line.rfind("dialog print", 0) == 0;
    EXPECT_EQ(printDialogs, 1);
    EXPECT_TRUE(ui.Failures().empty());
    browser->lpVtbl->SetEvents(browser, nullptr);
    browser->lpVtbl->Release(browser);
}

TEST(InterfacesTest, MainObjectAnswersItsInterfacesOnly) {
    IQendroOrvikLibMainExIntf* main = nullptr;
    GetQendroOrvikLibMainExIntf(&main);
    ASSERT_NE(main, nullptr);
    const QO_GUID iids[] = {QO_IID_IUnknown_INIT, QO_IID_IQendroOrvikLibMainIntf_INIT,
                            QO_IID_IQendroOrvikLibMainExIntf_INIT};
    for (const QO_GUID& iid : iids) {
        void* obj = nullptr;
        EXPECT_EQ(main->lpVtbl->QueryInterface(main, &iid, &obj), QO_S_OK);
        EXPECT_EQ(obj, main);
        main->lpVtbl->Release(main);
    }
    const QO_GUID browser = QO_IID_IHTMLBrowserIntf_INIT;
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(main->lpVtbl->QueryInterface(main, &browser, &obj), QO_E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(main->lpVtbl->SetOnSaveData(main, nullptr), 0) << "no window before a run";
    main->lpVtbl->Release(main);
}

}  // namespace
}  // namespace qo::library
