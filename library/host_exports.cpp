// The host exports: each converts the host's strings, runs the library's work, catches every
// error and reports through its result.
#include "include/QendroOrvikLib.h"
#include "library/bstr.h"
#include "library/current_dir.h"
#include "library/interfaces.h"
#include "library/library_lock.h"
#include "library/qendro_orvik_lib.h"

#define QO_EXPORT extern "C" __attribute__((visibility("default")))

namespace ql = qo::library;

namespace {

QO_WordBool WB(bool value) { return value ? QO_TRUE : QO_FALSE; }

template <class F>
auto Guarded(F&& work, decltype(work()) failure) noexcept -> decltype(work()) {
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

}  // namespace

QO_EXPORT void GetQendroOrvikLibMainIntf(IQendroOrvikLibMainIntf** Intf) {
    const ql::LibraryLock lock;
    if (!Intf) return;
    *Intf = nullptr;
    try {
        *Intf = reinterpret_cast<IQendroOrvikLibMainIntf*>(ql::GetMainIntf());
    } catch (...) {
    }
}

QO_EXPORT void GetQendroOrvikLibMainExIntf(IQendroOrvikLibMainExIntf** Intf) {
    const ql::LibraryLock lock;
    if (!Intf) return;
    *Intf = nullptr;
    try {
        *Intf = ql::GetMainIntf();
    } catch (...) {
    }
}

QO_EXPORT void GetHTMLBrowserIntf(IHTMLBrowserIntf** Intf) {
    const ql::LibraryLock lock;
    if (!Intf) return;
    *Intf = nullptr;
    try {
        *Intf = ql::GetHTMLBrowser();
    } catch (...) {
    }
}

QO_EXPORT void Clear(void) {
    const ql::LibraryLock lock;
    try {
        ql::DoClear();
    } catch (...) {
    }
}

QO_EXPORT QO_WordBool AddData(QO_BSTR FormulData) {
    const ql::LibraryLock lock;
    return Guarded([&] { return WB(ql::DoAddData(ql::BstrToUtf8(FormulData))); }, QO_FALSE);
}

QO_EXPORT QO_WordBool AddDigX(QO_BSTR DigXName, QO_BSTR DigXData) {
    const ql::LibraryLock lock;
    return Guarded(
        [&] { return WB(ql::DoAddDigX(ql::BstrToUtf8(DigXName), ql::BstrToUtf8(DigXData))); },
        QO_FALSE);
}

QO_EXPORT QO_Boolean SetUPOPrint(IQendroOrvikLibUPOPrint* UPOPrint) {
    const ql::LibraryLock lock;
    return Guarded([&] { return QO_Boolean(ql::DoSetUPOPrint(UPOPrint) ? 1 : 0); }, QO_Boolean(0));
}

QO_EXPORT QO_Boolean SetGetKwotaPop(IQendroOrvikLibGetKwotaPop* GetKwotaPop) {
    const ql::LibraryLock lock;
    return Guarded([&] { return QO_Boolean(ql::DoSetGetKwotaPop(GetKwotaPop) ? 1 : 0); },
                   QO_Boolean(0));
}

QO_EXPORT QO_WordBool GetData(QO_BSTR ID, QO_BSTR* Data, QO_Boolean zip) {
    const ql::LibraryLock lock;
    ql::ClearOut(Data);
    return Guarded(
        [&] {
            std::string data;
            const bool ok = ql::DoGetData(ql::BstrToUtf8(ID), data, zip != 0);
            ql::SetOut(Data, data);
            return WB(ok);
        },
        QO_FALSE);
}

namespace {

QO_WordBool CreateShared(QO_BSTR ID, QO_BSTR* XML, QO_BSTR* Raport,
                         const ql::TCreateSettings& settings) {
    ql::ClearOut(XML);
    ql::ClearOut(Raport);
    const ql::CurrentDirGuard keep;
    std::string xml;
    std::string raport;
    bool ok = false;
    try {
        ok = ql::DoCreateXML(ql::BstrToUtf8(ID), xml, raport, settings);
    } catch (...) {
        ok = false;
    }
    try {
        ql::SetOut(XML, xml);
        ql::SetOut(Raport, raport);
    } catch (...) {
        return QO_FALSE;
    }
    return WB(ok);
}

}  // namespace

QO_EXPORT QO_WordBool CreateXML(QO_BSTR ID, QO_BSTR* XML, QO_BSTR* Raport, QO_WordBool ShowRaport) {
    const ql::LibraryLock lock;
    ql::TCreateSettings settings;
    settings.ShowRaport = ShowRaport != 0;
    return CreateShared(ID, XML, Raport, settings);
}

QO_EXPORT QO_WordBool CreateXMLAndSend(QO_BSTR ID, QO_BSTR* XML, QO_BSTR* Raport,
                                       QO_WordBool ShowRaport, QO_WordBool UseAuthenticationData,
                                       QO_BSTR AuthenticationData, QO_Boolean TestMode,
                                       IProgressbarEvent* Progress) {
    const ql::LibraryLock lock;
    ql::ClearOut(XML);
    ql::ClearOut(Raport);
    ql::TCreateSettings settings;
    try {
        settings.Send = true;
        settings.ShowRaport = ShowRaport != 0;
        settings.UseAuthenticationData = UseAuthenticationData != 0;
        settings.AuthenticationData = ql::BstrToUtf8(AuthenticationData);
        settings.TestMode = TestMode != 0;
        settings.Progress = Progress;
    } catch (...) {
        return QO_FALSE;
    }
    return CreateShared(ID, XML, Raport, settings);
}

QO_EXPORT uint16_t SetStatusTest(uint16_t Value) {
    const ql::LibraryLock lock;
    return ql::DoSetStatusTest(Value);
}

QO_EXPORT int32_t IsAutenticationData(const char16_t* ID, QO_BSTR* Caption) {
    const ql::LibraryLock lock;
    ql::ClearOut(Caption);
    return Guarded(
        [&] {
            std::string caption;
            const int32_t result = ql::DoIsAutenticationData(ql::WideZToUtf8(ID), caption);
            ql::SetOut(Caption, caption);
            return result;
        },
        int32_t(0));
}

QO_EXPORT QO_WordBool ShowWizard(QO_HWND Parent, QO_WordBool UseAuthenticationData,
                                 QO_BSTR AuthenticationData, QO_WordBool DefaultTestMode) {
    const ql::LibraryLock lock;
    const ql::CurrentDirGuard keep;
    return Guarded(
        [&] {
            return WB(ql::DoShowWizard(Parent, UseAuthenticationData != 0,
                                       ql::BstrToUtf8(AuthenticationData), DefaultTestMode != 0,
                                       nullptr));
        },
        QO_FALSE);
}

QO_EXPORT QO_WordBool ShowWizardEx(QO_HWND Parent, QO_WordBool* KoniecznyZapisDanych,
                                   QO_WordBool UseAuthenticationData, QO_BSTR AuthenticationData,
                                   QO_WordBool DefaultTestMode) {
    const ql::LibraryLock lock;
    if (KoniecznyZapisDanych) *KoniecznyZapisDanych = QO_FALSE;
    const ql::CurrentDirGuard keep;
    return Guarded(
        [&] {
            bool save = false;
            const bool ok =
                ql::DoShowWizard(Parent, UseAuthenticationData != 0,
                                 ql::BstrToUtf8(AuthenticationData), DefaultTestMode != 0, &save);
            if (KoniecznyZapisDanych) *KoniecznyZapisDanych = WB(save);
            return WB(ok);
        },
        QO_FALSE);
}

QO_EXPORT void RaportShowModal(QO_WordBool Modal) {
    const ql::LibraryLock lock;
    try {
        ql::DoRaportShowModal(Modal != 0);
    } catch (...) {
    }
}

QO_EXPORT QO_WordBool ReadStatus(QO_HWND Parent, QO_BSTR IdRef, QO_BSTR* Report, int32_t* StatusNo,
                                 QO_BSTR* Text, QO_WordBool Test, QO_WordBool NoReport) {
    const ql::LibraryLock lock;
    ql::ClearOut(Report);
    ql::ClearOut(Text);
    const ql::CurrentDirGuard keep;
    return Guarded(
        [&] {
            std::string report;
            std::string text;
            int32_t status = StatusNo ? *StatusNo : 0;
            const bool ok = ql::DoReadStatus(Parent, ql::BstrToUtf8(IdRef), report, status, text,
                                             Test != 0, NoReport != 0);
            if (StatusNo) *StatusNo = status;
            ql::SetOut(Report, report);
            ql::SetOut(Text, text);
            return WB(ok);
        },
        QO_FALSE);
}
