#include "library/interfaces.h"

#include <cstring>

#include "lib/report_form.h"
#include "library/bstr.h"
#include "library/library_lock.h"
#include "library/qendro_orvik_lib.h"
#include "platform/string_list.h"
#include "platform/text_case.h"

namespace qo::library {
namespace {

const QO_GUID kIID_IUnknown = QO_IID_IUnknown_INIT;
const QO_GUID kIID_Main = QO_IID_IQendroOrvikLibMainIntf_INIT;
const QO_GUID kIID_MainEx = QO_IID_IQendroOrvikLibMainExIntf_INIT;
const QO_GUID kIID_HTMLBrowser = QO_IID_IHTMLBrowserIntf_INIT;

bool SameGuid(const QO_GUID* a, const QO_GUID& b) {
    return a && std::memcmp(a, &b, sizeof(QO_GUID)) == 0;
}

using Self = IQendroOrvikLibMainExIntf;

QO_HRESULT MainQueryInterface(Self* self, const QO_GUID* iid, void** obj) {
    if (!obj) return QO_E_POINTER;
    *obj = nullptr;
    if (!SameGuid(iid, kIID_IUnknown) && !SameGuid(iid, kIID_Main) && !SameGuid(iid, kIID_MainEx))
        return QO_E_NOINTERFACE;
    TQendroOrvikLibMainExIntf::FromIntf(self)->AddRef();
    *obj = self;
    return QO_S_OK;
}
uint32_t MainAddRef(Self* self) { return TQendroOrvikLibMainExIntf::FromIntf(self)->AddRef(); }
uint32_t MainRelease(Self* self) {
    const LibraryLock lock;  // the last release clears the run
    return TQendroOrvikLibMainExIntf::FromIntf(self)->Release();
}
void MainClear(Self*) { ::Clear(); }
QO_WordBool MainAddData(Self*, QO_BSTR FormulData) { return ::AddData(FormulData); }
QO_WordBool MainAddDigX(Self*, QO_BSTR Name, QO_BSTR Data) { return ::AddDigX(Name, Data); }
QO_WordBool MainCreateXML(Self*, QO_BSTR ID, QO_BSTR* XML, QO_BSTR* Raport, QO_WordBool Show) {
    return ::CreateXML(ID, XML, Raport, Show);
}
QO_WordBool MainCreateXMLAndSend(Self*, QO_BSTR ID, QO_BSTR* XML, QO_BSTR* Raport, QO_WordBool Show,
                                 QO_WordBool UseAuth, QO_BSTR Auth, QO_Boolean TestMode,
                                 IProgressbarEvent* Progress) {
    return ::CreateXMLAndSend(ID, XML, Raport, Show, UseAuth, Auth, TestMode, Progress);
}
QO_WordBool MainShowWizard(Self*, QO_HWND Parent, QO_WordBool UseAuth, QO_BSTR Auth,
                           QO_WordBool Test) {
    return ::ShowWizard(Parent, UseAuth, Auth, Test);
}
QO_WordBool MainShowWizardEx(Self*, QO_HWND Parent, QO_WordBool* Save, QO_WordBool UseAuth,
                             QO_BSTR Auth, QO_WordBool Test) {
    return ::ShowWizardEx(Parent, Save, UseAuth, Auth, Test);
}
QO_WordBool MainGetData(Self*, QO_BSTR ID, QO_BSTR* Data, QO_Boolean zip) {
    return ::GetData(ID, Data, zip);
}
int32_t MainIsAutenticationData(Self*, const char16_t* ID, QO_BSTR* Caption) {
    return ::IsAutenticationData(ID, Caption);
}
QO_Boolean MainSetUPOPrint(Self*, IQendroOrvikLibUPOPrint* Value) { return ::SetUPOPrint(Value); }
QO_Boolean MainSetGetKwotaPop(Self*, IQendroOrvikLibGetKwotaPop* Value) {
    return ::SetGetKwotaPop(Value);
}
QO_Boolean MainSetOnSaveData(Self*, IQendroOrvikLibOnSaveData* Value) {
    const LibraryLock lock;
    try {
        return DoSetOnSaveData(Value) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

const IQendroOrvikLibMainExIntfVtbl kMainVtbl = {
    MainQueryInterface, MainAddRef,         MainRelease,       MainClear,
    MainAddData,        MainAddDigX,        MainCreateXML,     MainCreateXMLAndSend,
    MainShowWizard,     MainShowWizardEx,   MainGetData,       MainIsAutenticationData,
    MainSetUPOPrint,    MainSetGetKwotaPop, MainSetOnSaveData,
};

QO_HRESULT BrowserQueryInterface(IHTMLBrowserIntf* self, const QO_GUID* iid, void** obj) {
    if (!obj) return QO_E_POINTER;
    *obj = nullptr;
    if (!SameGuid(iid, kIID_IUnknown) && !SameGuid(iid, kIID_HTMLBrowser)) return QO_E_NOINTERFACE;
    THTMLBrowserIntf::FromIntf(self)->AddRef();
    *obj = self;
    return QO_S_OK;
}
uint32_t BrowserAddRef(IHTMLBrowserIntf* self) {
    return THTMLBrowserIntf::FromIntf(self)->AddRef();
}
uint32_t BrowserRelease(IHTMLBrowserIntf* self) {
    return THTMLBrowserIntf::FromIntf(self)->Release();
}
QO_Boolean BrowserOpenHTMLWindow(IHTMLBrowserIntf* self, QO_HWND Parent, QO_BSTR HTML,
                                 QO_BSTR Caption, QO_BSTR Params) {
    const LibraryLock lock;
    try {
        return THTMLBrowserIntf::FromIntf(self)->OpenHTMLWindow(
                   Parent, BstrToUtf8(HTML), BstrToUtf8(Caption), BstrToUtf8(Params))
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}
void BrowserSetEvents(IHTMLBrowserIntf* self, IHTMLBrowserEvent* Value) {
    const LibraryLock lock;
    THTMLBrowserIntf::FromIntf(self)->FEvents = ComPtr<IHTMLBrowserEvent>(Value);
}
void BrowserGetEvents(IHTMLBrowserIntf* self, IHTMLBrowserEvent** Result) {
    if (!Result) return;
    const LibraryLock lock;
    IHTMLBrowserEvent* events = THTMLBrowserIntf::FromIntf(self)->FEvents.get();
    if (events) events->lpVtbl->AddRef(events);
    *Result = events;
}

const IHTMLBrowserIntfVtbl kBrowserVtbl = {BrowserQueryInterface, BrowserAddRef,
                                           BrowserRelease,        BrowserOpenHTMLWindow,
                                           BrowserSetEvents,      BrowserGetEvents};

}  // namespace

TQendroOrvikLibMainExIntf::TQendroOrvikLibMainExIntf() : FIntf{{&kMainVtbl}, this} {
    Lib().LibMainIntf = this;
}

TQendroOrvikLibMainExIntf::~TQendroOrvikLibMainExIntf() {
    try {
        DoClear();
    } catch (...) {
    }
    if (Lib().LibMainIntf == this) Lib().LibMainIntf = nullptr;
}

THTMLBrowserIntf::THTMLBrowserIntf() : FIntf{{&kBrowserVtbl}, this} {}

bool THTMLBrowserIntf::OpenHTMLWindow(QO_HWND ParentWindow, const std::string& HTML,
                                      const std::string& Caption, const std::string& Params) {
    lib::Tform_Raport form;
    FForm = &form;
    form.caption = Caption;
    if (ParentWindow != 0) form.position = platform::ui::Position::Designed;
    platform::StringList lines;
    lines.SetText(Params);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string name = lines.Names(i);
        const std::string value = lines.ValueFromIndex(i);
        if (platform::SameText(name, "checkbox")) {
            platform::StringList items;
            items.SetCommaText(value);
            const std::string id = items.Count() > 0 ? items[0] : std::string();
            const std::string caption = items.Count() > 1 ? items[1] : std::string();
            int state = 0;
            try {
                state = items.Count() > 2 ? std::stoi(items[2]) : 0;
            } catch (...) {
                state = 0;
            }
            form.AddCheckBox(id, caption, state != 0,
                             [this](platform::ui::CheckBox&) { CheckBoxClicked(); });
        } else if (platform::SameText(name, "print") && value == "1") {
            form.SetPrintDefault(true);
        }
    }
    form.HTMLViewer1->LoadFromString(HTML);
    if (ParentWindow != 0) form.owner_handle = ParentWindow;
    try {
        form.ShowModal();
    } catch (...) {
        FForm = nullptr;
        throw;
    }
    FForm = nullptr;
    return false;
}

void THTMLBrowserIntf::CheckBoxClicked() {
    if (!FEvents || !FForm) return;
    std::string text;
    for (platform::ui::Control* control : FForm->Controls()) {
        auto* box = dynamic_cast<platform::ui::CheckBox*>(control);
        if (!box) continue;
        text += "CheckBox=" + box->Name() + ",\"" + box->caption + "\"," +
                (box->Checked() ? "1" : "0") + "\r\n";
    }
    if (text.empty()) return;
    QO_BSTR arg = Utf8ToBstr(text);
    QO_BSTR answer = nullptr;
    FEvents->lpVtbl->CheckBoxClicked(FEvents.get(), arg, &answer);
    qo_SysFreeString(arg);
    const std::string reply = BstrToUtf8(answer);
    qo_SysFreeString(answer);
    if (reply.size() >= 5 && platform::SameText(reply.substr(0, 5), "HTML=")) {
        FForm->HTMLViewer1->Clear();
        FForm->HTMLViewer1->LoadFromString(reply.substr(5));
    }
}

IQendroOrvikLibMainExIntf* GetMainIntf() {
    TQendroOrvikLibMainExIntf* object = Lib().LibMainIntf;
    if (!object) object = new TQendroOrvikLibMainExIntf();
    object->AddRef();
    return object->Intf();
}

IHTMLBrowserIntf* GetHTMLBrowser() {
    TLibState& s = Lib();
    if (!s.HTMLBrowser) {
        s.HTMLBrowser = new THTMLBrowserIntf();
        s.HTMLBrowser->AddRef();
    }
    s.HTMLBrowser->AddRef();
    return s.HTMLBrowser->Intf();
}

void ReleaseHTMLBrowser(THTMLBrowserIntf* Browser) { Browser->Release(); }

}  // namespace qo::library
