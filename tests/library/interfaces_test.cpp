#include "library/interfaces.h"

#include <gtest/gtest.h>

#include "include/QendroOrvikLib.h"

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
