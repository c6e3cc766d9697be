#pragma once

#include <cstdint>

#include "include/QendroOrvikLib.h"
#include "library/com_ptr.h"
#include "platform/interfaced_object.h"

namespace qo::lib {
class Tform_Raport;
}

namespace qo::library {

using platform::TInterfacedObject;

// One object serves both main interfaces through one method table; the last release clears
// the run and the library forgets the object.
class TQendroOrvikLibMainExIntf final : public TInterfacedObject {
public:
    TQendroOrvikLibMainExIntf();
    ~TQendroOrvikLibMainExIntf() override;
    IQendroOrvikLibMainExIntf* Intf() { return &FIntf.intf; }
    static TQendroOrvikLibMainExIntf* FromIntf(void* intf) {
        return static_cast<Holder*>(intf)->owner;
    }

private:
    // The pointer the host holds: the method table first, then the way back to the object.
    struct Holder {
        IQendroOrvikLibMainExIntf intf;
        TQendroOrvikLibMainExIntf* owner;
    };
    Holder FIntf;
};

// The HTML window for hosts, held by the library until unload.
class THTMLBrowserIntf final : public TInterfacedObject {
public:
    THTMLBrowserIntf();
    IHTMLBrowserIntf* Intf() { return &FIntf.intf; }
    static THTMLBrowserIntf* FromIntf(void* intf) { return static_cast<Holder*>(intf)->owner; }

    bool OpenHTMLWindow(QO_HWND ParentWindow, const std::string& HTML, const std::string& Caption,
                        const std::string& Params);
    ComPtr<IHTMLBrowserEvent> FEvents;

private:
    void CheckBoxClicked();

    struct Holder {
        IHTMLBrowserIntf intf;
        THTMLBrowserIntf* owner;
    };
    Holder FIntf;
    lib::Tform_Raport* FForm = nullptr;
};

// The main object, made when missing, with a new counted reference.
IQendroOrvikLibMainExIntf* GetMainIntf();
IHTMLBrowserIntf* GetHTMLBrowser();
// The library's own reference to the HTML-browser object, dropped at unload.
void ReleaseHTMLBrowser(THTMLBrowserIntf* Browser);

}  // namespace qo::library
