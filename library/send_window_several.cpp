// Several documents in one engine run: the forms of the list generated one after another (with
// the forms of a package merged by the collective definition), the authorization data asked for
// once per taxpayer, one outbox run for all, and the send logs of every form involved.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "formmodel/xml_text_helpers.h"
#include "lib/message_boxes.h"
#include "lib/report.h"
#include "lib/str_replace.h"
#include "lib/wait_cursor.h"
#include "library/send_window.h"
#include "platform/clock.h"
#include "platform/data_fields.h"
#include "platform/float_format.h"
#include "platform/ui/message_box.h"

namespace qo::library {
namespace ui = platform::ui;
using formmodel::TFormulData;

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ForReport(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ')
            out += "&nbsp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "<br>";
        } else if (c == '\n')
            out += "<br>";
        else
            out += c;
    }
    return out;
}

std::string AmountText(platform::Currency amount) {
    platform::FormatSettings f = platform::DefaultFormatSettings();
    f.DecimalSeparator = '.';
    return platform::FormatFloat("0.00", static_cast<double>(amount.Scaled) / 10000.0, f);
}

// The documents of the run, one entry per generated document.
struct TRunDocuments {
    std::vector<std::string> xmls, userXmls, attachments, titles;
    std::vector<TFormulData*> forms;
};

}  // namespace

bool TSelectFormulToSend_Form::SeveralAuthorization(
    TFormulData* Form, platform::StringList& XMLList, platform::StringList& UserXMLList,
    platform::StringList& BlockList, platform::StringList& Remembered, bool& SignatureChosen) {
    platform::StringList auth = AuthorizationList(Form);
    const std::string nip = auth.Values("NIP");
    const std::string pesel = auth.Values("PESEL");
    auto remember = [&](const std::string& amount, const std::string& born) {
        for (const std::string& key : {nip, pesel}) {
            if (key.empty()) continue;
            Remembered.SetValue(key, amount);
            if (!born.empty()) Remembered.SetValue(key + "_DATAUR", born);
        }
    };
    auto recall = [&](const std::string& suffix) {
        std::string v = nip.empty() ? std::string() : Remembered.Values(nip + suffix);
        if (v.empty() && !pesel.empty()) v = Remembered.Values(pesel + suffix);
        return v;
    };
    if (!auth.Values("KWOTAPOP").empty()) {
        AppendAuthorizationData(auth, XMLList, UserXMLList, BlockList);
        remember(auth.Values("KWOTAPOP"), "");
        return true;
    }
    const std::string amount = recall("");
    if (auth.Values("DATAUR").empty()) {
        const std::string born = recall("_DATAUR");
        if (!born.empty()) SetAuthValue(auth, "DATAUR", born);
    }
    if (!amount.empty()) {
        SetAuthValue(auth, "KWOTAPOP", amount);
        AppendAuthorizationData(auth, XMLList, UserXMLList, BlockList);
        return true;
    }
    platform::Currency kwota{};
    platform::TDateTime bornDate = 0;
    switch (AskSigningMode(Form, auth, kwota, bornDate)) {
        case TSigningChoice::Cancelled:
            lib::ShowRaport();
            return false;
        case TSigningChoice::Signature:
            BlockList.Clear();
            SignatureChosen = true;
            return true;
        case TSigningChoice::Authorization:
            break;
    }
    const std::string amountText = AmountText(kwota);
    const std::string born = platform::FormatDateTime("yyyy-mm-dd", bornDate);
    SetAuthValue(auth, "KWOTAPOP", amountText);
    SetAuthValue(auth, "DATAUR", born);
    AppendAuthorizationData(auth, XMLList, UserXMLList, BlockList);
    remember(amountText, born);
    return true;
}

void TSelectFormulToSend_Form::RecordPackageFollowers(TFormulData* Main) {
    const std::vector<TLogRow> mainRows = LogRows();
    if (mainRows.empty() || !FFormulInPackList->PackOf(Main)) return;
    const TLogRow main = mainRows.back();
    const std::string where = Main->ID() + " - " + Main->UserShortCaption();
    TFormulData* follower = nullptr;
    while (FFormulInPackList->Next(follower)) {
        OdczytajDaneZPolaEDeklaracje(follower);
        if (Data.RecordCount() > 0) {
            Data.Last();
            Data.Edit();
        } else {
            Data.Append();
        }
        Data.FieldByName("DataCzas").SetAsFloat(main.DataCzas);
        Data.FieldByName("TEST").SetAsBoolean(main.TEST);
        Data.FieldByName("Identyfikator").SetAsString(main.Identyfikator);
        if (main.StatusNo)
            Data.FieldByName("StatusNo").SetAsInteger(*main.StatusNo);
        else
            Data.FieldByName("StatusNo").Clear();
        Data.FieldByName("StatusTx").SetAsString(main.StatusTx);
        Data.FieldByName("XML").SetAsString("Dane XML są zapamiętane w formularzu: " + where);
        Data.FieldByName("UPO").SetAsString("Dane UPO są zapamiętane w formularzu: " + where);
        Data.Post();
        ZapiszDaneDoPolaEDeklaracje(follower);
    }
}

void TSelectFormulToSend_Form::TworzXMLe(bool Send, const TFormulEntries& List,
                                         std::vector<std::pair<TFormulData*, std::string>>& Result,
                                         IProgressbarEvent* Progress, bool Silent) {
    (void)Silent;  // a several-documents run always generates silently
    Result.clear();
    TrybSeryjny = true;
    FDataXSDXML->SetIsOrgValue(false);
    FEDeklaracje[0].reset();
    FEDeklaracje[1].reset();
    TEDeklaracje* binding = DajEDeklaracje(TestMode());
    if (!binding) {
        TrybSeryjny = false;
        return;
    }
    const bool testRun = binding->test;
    const std::string toSystem = testRun ? " do <font color=\"Red\">TESTOWEGO</font> systemu "
                                           "e-Deklaracje.</u></b>"
                                         : " do systemu e-Deklaracje.</u></b>";
    FDataXSDXML->ListaBledowXML().Clear();
    FDataXSDXML->ListaInfoXML().Clear();
    platform::StringList XMLList, UserXMLList, BlockList, Remembered;
    bool anyBlock = false;
    bool signatureChosen = false;
    std::vector<std::string> handledPacks;
    TRunDocuments docs;
    FFormulDataList = &List;
    if (!FFormulInPackList) FFormulInPackList = std::make_unique<TFormulInPackList>();
    FFormulInPackList->Clear();
    AddReportHeader();

    const int count = static_cast<int>(List.size());
    bool endRun = false;
    for (int i = 0; i < count && !endRun; ++i) {
        if (Progress) {
            QO_Boolean abort = 0;
            Progress->lpVtbl->OnProgress(Progress, 0, count - 1, i, &abort, 0);
            if (abort) {
                AddRaportLine("Tworzenie danych zostało przerwane przez użytkownika.");
                endRun = true;
                break;
            }
        }
        TFormulData* form = List[i].Form;
        if (!form->MDID().empty()) continue;
        int status = 0;
        if (!CanSendAgain(form, status)) {
            if (std::find(FListaPominietych.begin(), FListaPominietych.end(), form) ==
                FListaPominietych.end()) {
                AddRaportLine("Pominięcie wcześniej wysłanego (status:" + std::to_string(status) +
                              ") formularza: " + form->ShortCaption() + ".");
                FListaPominietych.push_back(form);
            }
            continue;
        }
        FFormulIndexInPack = -1;
        SetCurrentForm(form);
        FFormulInPackList->AddFirst(form);
        const std::string pack = form->PackID();
        if (!pack.empty()) {
            if (std::find(handledPacks.begin(), handledPacks.end(), pack) != handledPacks.end())
                continue;
            handledPacks.push_back(pack);
        }
        AddRaportLine("Tworzenie danych: " + Quoted(form->ShortCaption()) +
                      (testRun ? " do <font color=\"Red\"><b>TESTOWEGO</b></font> systemu "
                                 "e-Deklaracje."
                               : " do systemu e-Deklaracje."));
        XMLList.Clear();
        UserXMLList.Clear();
        BlockList.Clear();
        std::string xml, userXml, attachments;
        bool userBreak = false;
        bool ok = false;
        {
            const lib::WaitCursorScope hourglass;
            ok = FDataXSDXML->GenerateXML(
                true, true, xml, userXml, attachments, userBreak,
                [this](formmodel::TDataXSDXML*, bool isLocal) { GenerateStarted(isLocal); },
                [this](formmodel::TDataXSDXML*, bool isLocal) { GenerateFinished(isLocal); });
        }
        auto reportErrors = [&] {
            AddRaportLine(Send ? "<b><font color=\"Red\">Wystąpiły błędy podczas tworzenia pliku "
                                 "XML. Dokument nie został wysłany.</font></b>"
                               : "<b><font color=\"Red\">Wystąpiły błędy podczas tworzenia pliku "
                                 "XML.</font></b>");
            AddRaportLine("");
            const platform::StringList& errors = FDataXSDXML->ListaBledowXML();
            for (int e = 0; e < errors.Count(); ++e) AddRaportLine(errors[e]);
            lib::ShowRaport();
        };
        if (!ok) {
            if (FDataXSDXML->ListaBledowXML().Count() > 0) {
                reportErrors();
            } else if (userBreak) {
                AddRaportLine(
                    "<b><font color=\"Red\">Wysłanie danych zostało przerwane przez "
                    "użytkownika!</font></b>");
                Box("Wysłanie zeznania " + Quoted(form->ShortCaption()) +
                        " zostało przerwane przez użytkownika!",
                    SendModeCaption(), ui::kMbIconError);
                lib::ShowRaport();
            }
            endRun = true;
        } else {
            TakeGeneratedXML(xml, userXml, XMLList, UserXMLList);
            if (FDataXSDXML->ListaBledowXML().Count() > 0) {
                reportErrors();
                endRun = true;
            } else if (Send && FUseAuthenticationData && !signatureChosen &&
                       FDataXSDXML->ExportValues().IsKey("JESTBEZPODPISU")) {
                if (!SeveralAuthorization(form, XMLList, UserXMLList, BlockList, Remembered,
                                          signatureChosen))
                    endRun = true;
                anyBlock = anyBlock || BlockList.Count() > 0;
            }
        }
        // The form's document goes into the run, also when the run ends with it.
        docs.xmls.push_back(XMLList.Text());
        docs.userXmls.push_back(StripAuthorizationData(UserXMLList.Text()));
        docs.attachments.push_back(attachments);
        docs.titles.push_back(form->UserShortCaption());
        docs.forms.push_back(form);
        Result.emplace_back(form, XMLList.Text());
    }

    if (Send && !endRun)
        [&] {
            AddRaportLine("Trwa wysyłanie.");
            const size_t n = docs.xmls.size();
            std::vector<std::string> refs(n), texts(n), replies(n);
            std::vector<bool> done(n, false);
            bool started = n == 0;
            try {
                if (n > 0) {
                    binding->WizardExecute(docs.xmls, docs.attachments, refs, texts, anyBlock,
                                           replies, docs.titles, done);
                    started = std::find(done.begin(), done.end(), true) != done.end();
                }
            } catch (const std::exception& e) {
                lib::ShowMessageBox(e.what(), "UWAGA!", ui::kMbIconError);
                AddRaportLine(std::string("<b><font color=Red>") + e.what() +
                              "<br><br>Wysyłanie zostało przerwane.</font></b>");
                return;
            }
            if (started) {
                FBylaPoprawnaWysylkaLubSprawdzanieStatusu = true;
            } else {
                lib::ShowMessageBox("Wysyłanie zostało przerwane!", "UWAGA!", ui::kMbIconError);
                AddRaportLine("<b><font color=Red>Wysyłanie zostało przerwane.</font></b>");
            }
            if (Progress) {
                QO_Boolean abort = 0;
                Progress->lpVtbl->OnProgress(Progress, 0, count - 1, count, &abort, 0);
            }
            std::vector<TFormulData*> forms = docs.forms;
            forms.insert(forms.end(), FListaPominietych.begin(), FListaPominietych.end());
            for (size_t i = 0; i < forms.size(); ++i) {
                TFormulData* form = forms[i];
                const bool generated = i < n;
                const std::string ref = generated ? refs[i] : std::string();
                const bool isDone = !generated || done[i] ||
                                    (binding->NewWizard(false) && !ref.empty() && ref[0] != '?');
                if (!isDone) {
                    if (ref.empty() && texts[i].empty()) {
                        AddRaportLine(
                            "<b><font color=\"Red\">Wysłanie danych zostało przerwane!</font></b>");
                        break;
                    }
                    AddRaportLine("<b><font color=\"Red\">Wysłanie danych dokumentu " +
                                  Quoted(docs.titles[i]) + " nie powiodło się !</font></b>");
                    continue;
                }
                SetCurrentForm(form);
                OdczytajDaneZPolaEDeklaracje(form);
                int status = 0;
                std::string statusTx, errors;
                if (generated) {
                    TLogRow row;
                    row.DataCzas = platform::GetClock().Now();
                    row.TEST = testRun;
                    row.Identyfikator = ref;
                    row.StatusNo = 0;
                    row.StatusTx = texts[i];
                    row.XML = docs.userXmls[i];
                    AppendLogRow(row);
                    if (ref.empty()) {
                        AddRaportLine(
                            "Wystąpił nieznany problem z wysyłką danych. Brak identyfikatora "
                            "dokumentu " +
                            Quoted(form->UserShortCaption()) +
                            ".<br>Prawdopodobnie należy powtórzyć wysłanie danych");
                        AddRaportLine("Status po wysłaniu dokumentu: \"" + texts[i] + "\"");
                        ZapiszDaneDoPolaEDeklaracje(form);
                        lib::ShowRaport();
                    } else if (!OdczytajStatus(binding, ref, status, statusTx, errors)) {
                        AddRaportLine(
                            "<b><font color=\"Red\">Wystąpił nieznany błąd w czasie odczytywania "
                            "numeru statusu dokumentu " +
                            Quoted(form->UserShortCaption()) + "!</font></b>");
                        lib::ShowRaport();
                    }
                } else {
                    const std::vector<TLogRow> rows = LogRows();
                    if (!rows.empty()) {
                        const int last = rows.back().StatusNo.value_or(0);
                        if (last != 200 && last < 400)
                            OdczytajStatus(binding, rows.back().Identyfikator, status, statusTx,
                                           errors);
                    }
                }
                RecordPackageFollowers(form);
                SetCurrentForm(form);
                if (TFormulData* selected = SelectedForm()) OdczytajDaneZPolaEDeklaracje(selected);
                DBGrid1.tab_stop = Data.RecordCount() > 1;
                FBylaTransmisja = true;
            }
            AddRaportLine("<b><u>KONIEC wysyłania danych: " +
                          (FCurrentForm ? FCurrentForm->ShortCaption() : std::string()) + toSystem);
            lib::ShowRaport();
        }();

    if (!Send && !docs.userXmls.empty()) {
        AddRaportLine("");
        AddRaportLine("<b>Dane XML:</b>");
        AddRaportLine("");
        AddRaportLine(ForReport(docs.userXmls.back()));
        AddRaportLine("");
        AddRaportLine("<b>Koniec danych XML.</b>");
        if (FDataXSDXML->ListaBledowXML().Count() > 0)
            AddRaportLine("<b>!!! Spis błędów znajduje się powyżej danych XML. !!!</b>");
        AddRaportLine("");
    }
    FEDeklaracje[testRun ? 1 : 0].reset();
    FDataXSDXML->ListaBledowXML().Clear();
    FDataXSDXML->ListaInfoXML().Clear();
    FFormulDataList = nullptr;
    TrybSeryjny = false;
    FListaPominietych.clear();
}

formmodel::TGetNextFormResult TSelectFormulToSend_Form::GetNextFormInPack(
    formmodel::TDataXSDXML* DataXSDXML, TFormulData*& Form) {
    ++FFormulIndexInPack;
    formmodel::TGetNextFormResult result = formmodel::gnfr_none;
    if (FFormulIndexInPack == 0) {
        result = formmodel::gnfr_AddFirst;
        if (FFormulInPackList) FFormulInPackList->AddFirst(Form);
    }
    if (FFormulIndexInPack == 0 || !TrybSeryjny || !FFormulInPackList || !FFormulDataList) {
        AddRaportLine("Dodanie do \"paczki\" pierwszego formularza: " + Form->UserShortCaption() +
                      ".");
        Form->SetUserShortCaption("Paczka formularzy. Pierwszy w \"paczce\": " +
                                  Form->UserShortCaption());
        return result;
    }
    const std::string pack = Form->PackID();
    if (pack.empty()) return formmodel::gnfr_none;
    bool skipped = false;
    int number = 0;
    for (const TFormulEntry& entry : *FFormulDataList) {
        TFormulData* candidate = entry.Form;
        if (candidate->PackID() != pack) continue;
        int status = 0;
        if (!CanSendAgain(candidate, status)) {
            if (std::find(FListaPominietych.begin(), FListaPominietych.end(), candidate) ==
                FListaPominietych.end()) {
                AddRaportLine("Pominięcie wcześniej wysłanego (status:" + std::to_string(status) +
                              ") formularza: " + candidate->UserShortCaption() + ".");
                FListaPominietych.push_back(candidate);
                skipped = true;
            }
            continue;
        }
        if (number++ != FFormulIndexInPack) continue;
        Form = candidate;
        DataXSDXML->SetMainFormulDataToXML(candidate);
        FFormulInPackList->AddNext(candidate);
        AddRaportLine(
            "Dodanie do \"paczki\" kolejnego formularza: " + candidate->UserShortCaption() + ".");
        candidate->SetUserShortCaption("Kolejny w \"paczce\": " + candidate->UserShortCaption());
        return formmodel::gnfr_AddNext;
    }
    return skipped ? formmodel::gnfr_Skip : formmodel::gnfr_none;
}

}  // namespace qo::library
