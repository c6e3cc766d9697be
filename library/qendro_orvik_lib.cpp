#include "library/qendro_orvik_lib.h"

#include <regex>

#include "lib/report.h"
#include "lib/str_replace.h"
#include "library/current_dir.h"
#include "library/interfaces.h"
#include "library/send_window.h"
#include "library/start_form.h"
#include "library/unload_list.h"
#include "platform/clock.h"
#include "platform/ui/app.h"

namespace qo::library {
namespace {

std::string ReportText() {
    lib::TRaport* raport = lib::RaportIfExists();
    return raport ? lib::ReplaceAll(raport->Text(), "\r\n", "<br>") : std::string();
}

std::string TrimCrLfPairs(std::string text) {
    while (text.size() >= 2 && text.compare(0, 2, "\r\n") == 0) text.erase(0, 2);
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.erase(text.size() - 2);
    return text;
}

void PlaceOver(TSelectFormulToSend_Form& window, QO_HWND Parent) {
    if (Parent == 0) return;
    window.position = platform::ui::Position::Designed;
    window.owner_handle = Parent;
}

}  // namespace

TLibState::TLibState() = default;

TLibState::~TLibState() { RunUnloadList(*this); }

TLibState& Lib() {
    static TLibState& state = []() -> TLibState& {
        MakeWhatOutlivesTheUnloadList();
        static TLibState made;
        return made;
    }();
    return state;
}

void PrepareRun() {
    TLibState& s = Lib();
    if (!s.Qendrul3_Form) platform::ui::App().title = "Qendrary Orvik";
    if (s.SelectFormulToSend_Form && s.SelectFormulToSend_Form->FCzyszczenie) {
        s.SelectFormulToSend_Form.reset();
        s.Qendrul3_Form.reset();
        s.StandAloneMode = false;
    }
    if (!s.SelectFormulToSend_Form)
        s.SelectFormulToSend_Form = std::make_unique<TSelectFormulToSend_Form>();
    if (!s.Qendrul3_Form) s.Qendrul3_Form = std::make_unique<TQendrul3_Form>(s.StandAloneMode);
}

void DoClear() {
    TLibState& s = Lib();
    s.SelectFormulToSend_Form.reset();
    s.Qendrul3_Form.reset();
    s.StandAloneMode = false;
}

bool DoAddData(const std::string& FormulData) {
    PrepareRun();
    TQendrul3_Form& holder = *Lib().Qendrul3_Form;
    holder.WczytajDane(FormulData);
    holder.AddStoredData(FormulData);
    return true;
}

std::string DefinitionAsUtf8(const std::string& Text) {
    static const std::regex declaration(
        R"(^(\xEF\xBB\xBF)?(\s*<\?xml[^>]*?encoding\s*=\s*)(["'])[^"']*(["']))",
        std::regex::ECMAScript);
    return std::regex_replace(Text, declaration, "$2$3UTF-8$4",
                              std::regex_constants::format_first_only);
}

bool DoAddDigX(const std::string& DigXName, const std::string& DigXData) {
    PrepareRun();
    return Lib().SelectFormulToSend_Form->Run().AddDigX(DigXName, DefinitionAsUtf8(DigXData));
}

bool DoSetUPOPrint(IQendroOrvikLibUPOPrint* UPOPrint) {
    if (UPOPrint) PrepareRun();
    TSelectFormulToSend_Form* window = Lib().SelectFormulToSend_Form.get();
    return window && window->SetUPOPrint(UPOPrint);
}

bool DoSetGetKwotaPop(IQendroOrvikLibGetKwotaPop* GetKwotaPop) {
    if (GetKwotaPop) PrepareRun();
    TSelectFormulToSend_Form* window = Lib().SelectFormulToSend_Form.get();
    return window && window->SetGetKwotaPop(GetKwotaPop);
}

bool DoSetOnSaveData(IQendroOrvikLibOnSaveData* OnSaveData) {
    if (OnSaveData) PrepareRun();
    TSelectFormulToSend_Form* window = Lib().SelectFormulToSend_Form.get();
    return window && window->SetOnSaveData(OnSaveData);
}

bool DoGetData(const std::string& ID, std::string& Data, bool zip) {
    TLibState& s = Lib();
    if (!s.Qendrul3_Form || !s.Qendrul3_Form->dataFile || !s.SelectFormulToSend_Form) return false;
    TQendrul3_Form& holder = *s.Qendrul3_Form;
    holder.WypelnijOknoWysylki(*s.SelectFormulToSend_Form);
    SendRun& run = s.SelectFormulToSend_Form->Run();
    lib::TFastMemIniFile& f = *holder.dataFile;
    const bool section = f.SectionExists(ID);
    formmodel::TFormulData* form = holder.zestaw ? holder.zestaw->GetFormulDataByID(ID) : nullptr;
    if (section && form) {
        run.OdczytajDaneZPolaEDeklaracje(form);
        if (f.ReadBool(ID, "zip", false) != zip) {
            f.WriteBool(ID, zip ? "savezip" : "nozip", true);
            run.ZapiszDaneDoPolaEDeklaracje(form);
        }
    }
    if (!section) return false;
    platform::IniStrings values;
    f.ReadSectionValues(ID, values);
    Data.clear();
    for (const std::string& line : values) Data.append(line).append("\r\n");
    return true;
}

namespace {

// The several-forms result: one line per declaration, or the one declaration as it is.
std::string SeveralResult(
    const std::vector<std::pair<formmodel::TFormulData*, std::string>>& texts) {
    if (texts.size() == 1) return texts[0].first->ID() + "=" + texts[0].second;
    std::string XML;
    for (const auto& [form, text] : texts) {
        std::string line = TrimCrLfPairs(text);
        line = lib::ReplaceAll(lib::ReplaceAll(line, "\r", "\u02D9"), "\n", "\u0163");
        XML += form->ID() + "=" + line + "\r\n";
    }
    return XML;
}

}  // namespace

bool DoCreateXML(const std::string& ID, std::string& XML, std::string& Raport,
                 const TCreateSettings& Settings) {
    XML.clear();
    Raport.clear();
    PrepareRun();
    TLibState& s = Lib();
    SendRun& run = s.SelectFormulToSend_Form->Run();
    TQendrul3_Form& holder = *s.Qendrul3_Form;
    run.StatusTest = s.StatusTestValue != 0;
    run.SetBylaTransmisja(false);
    if (!holder.zestaw) return false;
    const CurrentDirGuard keep;
    formmodel::TZestawFormularzy& set = *holder.zestaw;
    std::string id = ID;
    for (int i = 0; i < set.Count(); ++i)
        if (!set.Items(i)->PackID().empty()) id.clear();
    TFormulEntries list;
    if (!id.empty()) {
        formmodel::TFormulData* form = set.GetFormulDataByID(id);
        if (!form) return false;
        list.push_back({form->UserShortCaption(), form});
    }
    lib::ClearRaport();
    bool result = true;
    run.FShowRaport = Settings.ShowRaport;
    run.TestMode = Settings.TestMode;
    holder.WypelnijOknoWysylki(*s.SelectFormulToSend_Form);
    run.FUseAuthenticationData = Settings.UseAuthenticationData;
    run.FExtAuthenticationData = Settings.AuthenticationData;
    if (!run.TestWarunkowPoczatkowych()) {
        result = false;
    } else if (id.empty()) {
        for (int i = 0; i < set.Count(); ++i)
            if (set.Items(i)->MDID().empty())
                list.push_back({set.Items(i)->UserShortCaption(), set.Items(i)});
        std::vector<std::pair<formmodel::TFormulData*, std::string>> texts;
        run.TworzXMLe(Settings.Send, list, texts, Settings.Progress, false);
        if (!texts.empty()) XML = SeveralResult(texts);
    } else {
        XML = run.TworzXML(Settings.Send, list.front().Form, false);
        result = !XML.empty();
    }
    if (!list.empty()) {
        Raport = ReportText();
        if (result && Settings.Send) result = run.BylaTransmisja();
    } else {
        result = false;
    }
    return result;
}

std::uint16_t DoSetStatusTest(std::uint16_t Value) {
    const std::uint16_t previous = Lib().StatusTestValue;
    Lib().StatusTestValue = Value;
    return previous;
}

std::int32_t DoIsAutenticationData(const std::string& ID, std::string& Caption) {
    Caption.clear();
    TLibState& s = Lib();
    if (!s.Qendrul3_Form || !s.SelectFormulToSend_Form) return 0;
    SendRun& run = s.SelectFormulToSend_Form->Run();
    const CurrentDirGuard keep;
    std::int32_t result = 0;
    try {
        formmodel::TFormulData* form =
            s.Qendrul3_Form->zestaw ? s.Qendrul3_Form->zestaw->GetFormulDataByID(ID) : nullptr;
        if (form) {
            run.FShowRaport = false;
            std::string text;
            result = run.GetCzyBezPodpisu(form, text, false);
            if (result > 0) Caption = text;
        }
    } catch (...) {
    }
    run.FShowRaport = true;
    return result;
}

bool DoShowWizard(QO_HWND Parent, bool UseAuthenticationData, const std::string& AuthenticationData,
                  bool DefaultTestMode, bool* KoniecznyZapisDanych) {
    const CurrentDirGuard keep;
    TLibState& s = Lib();
    s.StandAloneMode = true;
    PrepareRun();
    TSelectFormulToSend_Form& window = *s.SelectFormulToSend_Form;
    PlaceOver(window, Parent);
    bool result = false;
    try {
        s.Qendrul3_Form->WypelnijOknoWysylki(window);
        window.FUseAuthenticationData = UseAuthenticationData;
        window.FExtAuthenticationData = AuthenticationData;
        window.SetTestMode(DefaultTestMode);
        if (DefaultTestMode) window.c_BramkaTestowa.enabled = false;
        window.ShowModalRun();
        result = window.BylaTransmisja();
        window.FCzyszczenie = true;
    } catch (...) {
        result = false;
    }
    if (KoniecznyZapisDanych) *KoniecznyZapisDanych = window.KoniecznyZapisDanych();
    return result;
}

void DoRaportShowModal(bool Modal) {
    if (Modal || lib::RaportShownModeless())
        lib::ShowRaportModal("Raport");
    else
        lib::ShowRaport();
}

bool DoReadStatus(QO_HWND Parent, const std::string& IdRef, std::string& Report,
                  std::int32_t& StatusNo, std::string& Text, bool Test, bool NoReport) {
    Report.clear();
    Text.clear();
    const CurrentDirGuard keep;
    TLibState& s = Lib();
    s.StandAloneMode = false;
    PrepareRun();
    TSelectFormulToSend_Form& window = *s.SelectFormulToSend_Form;
    PlaceOver(window, Parent);
    bool result = false;
    try {
        lib::ClearRaport();
        SendRun& run = window.Run();
        run.StatusTest = s.StatusTestValue != 0;
        TEDeklaracje* binding = run.DajEDeklaracje(Test);
        if (!binding) return false;
        s.Qendrul3_Form->WypelnijOknoWysylki(window);
        run.TestMode = Test;
        run.FShowRaport = !NoReport;
        std::string errors;
        int status = StatusNo;
        result = run.OdczytajStatus(binding, IdRef, status, Text, errors);
        StatusNo = status;
        window.FCzyszczenie = true;
        Report = ReportText();
    } catch (...) {
        result = false;
    }
    return result;
}

}  // namespace qo::library
