#pragma once

#include <map>
#include <string>
#include <vector>

#include "formmodel/formset/zestaw_formularzy.h"
#include "include/QendroOrvikLib.h"
#include "library/bstr.h"
#include "library/send_window.h"
#include "platform/ui/headless.h"
#include "tests/support/temp_registry.h"

namespace qo::library::fixtures {

// A form of the made-up form "ZZ-1".
inline std::string Form(const std::string& id, const std::string& mdid = "",
                        const std::string& pack = "") {
    return "[FORM_" + id + "]\r\nsymbol=ZZ-1\r\nname=Formularz " + id + "\r\nID=" + id +
           "\r\nMDID=" + mdid + "\r\nPackID=" + pack + "\r\nType=1\r\n";
}

// The host's save callback, recording every notice.
struct SaveNotices : IQendroOrvikLibOnSaveData {
    SaveNotices() { lpVtbl = &table; }
    std::vector<std::string> ids;
    std::vector<std::string> data;

private:
    static inline const IQendroOrvikLibOnSaveDataVtbl table = {
        [](IQendroOrvikLibOnSaveData*, const QO_GUID*, void**) -> QO_HRESULT {
            return QO_E_NOINTERFACE;
        },
        [](IQendroOrvikLibOnSaveData*) -> uint32_t { return 2; },
        [](IQendroOrvikLibOnSaveData*) -> uint32_t { return 1; },
        [](IQendroOrvikLibOnSaveData* self, QO_BSTR ID, QO_BSTR Data) {
            static_cast<SaveNotices*>(self)->ids.push_back(BstrToUtf8(ID));
            static_cast<SaveNotices*>(self)->data.push_back(BstrToUtf8(Data));
        },
    };
};

// A send window over a form set, with send logs kept in a map as the data holder keeps them.
struct WindowFixture {
    explicit WindowFixture(const std::string& forms) {
        platform::StringList lines;
        lines.SetText(forms);
        set.LoadFromStrings(lines);
        window.OnLoadData = [this](const std::string& id, std::string& data) { data = logs[id]; };
        window.OnSaveData = [this](const std::string&, const std::string& id,
                                   const std::string& data, const std::string&,
                                   const std::string&) { logs[id] = data; };
    }
    void Fill() {
        TFormulEntries list;
        for (int i = 0; i < set.Count(); ++i)
            list.push_back({set.Items(i)->UserShortCaption(), set.Items(i)});
        window.SetFormulList(list);
        window.MenuTimerTimer();
    }
    bool Checked(const char* item) { return window.PopupMenu1.Find(item)->Checked(); }
    bool Enabled(const char* item) { return window.PopupMenu1.Find(item)->enabled; }

    qo::test::TempRegistry registry;
    platform::ui::HeadlessBackend backend;
    formmodel::TZestawFormularzy set;
    std::map<std::string, std::string> logs;
    TSelectFormulToSend_Form window;
};

}  // namespace qo::library::fixtures
