// Several documents in one engine run: the forms of the list generated one after another (with
// the forms of a package merged by the collective definition), the authorization data asked for
// once per taxpayer, one outbox run for all, and the send logs of every form involved.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/message_boxes.h"
#include "lib/report.h"
#include "lib/text_utils.h"
#include "library/send_run.h"
#include "platform/clock.h"
#include "platform/data_fields.h"

namespace qo::library {
namespace ui = platform::ui;
using formmodel::TFormulData;

// True only the first time a form is skipped; a repeated call adds neither a report line nor a
// list entry. GetNextFormInPack relies on that answer, and SendSeveral later uses the list to
// refresh the status of the skipped forms.
bool SendRun::SkipSentForm(TFormulData* Form, int Status, const std::string& Caption) {
    if (std::find(FListaPominietych.begin(), FListaPominietych.end(), Form) !=
        FListaPominietych.end())
        return false;
    AddRaportLine("Pominięcie wcześniej wysłanego (status:" + std::to_string(Status) +
                  ") formularza: " + Caption + ".");
    FListaPominietych.push_back(Form);
    return true;
}

// Generates all documents first and sends them together afterwards, so a user abort or a failed
// form means that nothing is sent. Result still receives the documents made up to that point,
// including the one that ended the run.
void SendRun::TworzXMLe(bool Send, const TFormulEntries& List,
                        std::vector<std::pair<TFormulData*, std::string>>& Result,
                        IProgressbarEvent* Progress, bool Silent) {
    (void)Silent;  // a several-documents run always generates silently
    Result.clear();
    // While this is set, GetNextFormInPack gathers further forms of a package, and the status
    // methods hold back their boxes and framing lines. It has to be cleared on both ways out of
    // this method.
    TrybSeryjny = true;
    // Field references read the stored values, as they do for one form.
    FDataXSDXML->SetIsOrgValue(true);
    BeginRun();
    TEDeklaracje* binding = nullptr;
    if (Send && !(binding = DajEDeklaracje(TestMode))) {
        TrybSeryjny = false;
        return;
    }
    TDeclaration D;
    // These values live outside the loop because they carry answers from one form to the next:
    // what was entered for a taxpayer, whether a signature was chosen, and whether a document has
    // a block list.
    platform::StringList Remembered;
    bool anyBlock = false;
    bool signatureChosen = false;
    std::vector<std::string> handledPacks;
    TRunDocuments docs;
    // Borrowed from the caller for GetNextFormInPack, which searches it while Generate runs. It is
    // reset before returning so that no pointer to the caller's list remains.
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
                // Besides leaving the loop, this flag keeps SendSeveral from being called below.
                endRun = true;
                break;
            }
        }
        TFormulData* form = List[i].Form;
        bool handled = false;
        endRun = !TworzJedenZWielu(Send, form, D, Remembered, signatureChosen, anyBlock,
                                   handledPacks, handled);
        // Child forms, forms sent before and later members of a handled package produce no
        // document, so nothing may be added for them.
        if (!handled) continue;
        // The form's document goes into the run, also when the run ends with it.
        docs.xmls.push_back(D.XMLList.Text());
        // The vectors in docs are parallel: SendSeveral reads entry i of each for the same form,
        // so they must grow together. The user's copy is stored without the authorization data.
        docs.userXmls.push_back(StripAuthorizationData(D.UserXMLList.Text()));
        docs.attachments.push_back(D.Attachments);
        docs.titles.push_back(form->UserShortCaption());
        docs.forms.push_back(form);
        Result.emplace_back(form, D.XMLList.Text());
    }
    if (Send && !endRun) SendSeveral(binding, docs, anyBlock, Progress, count);
    EndRun(!Send && !docs.userXmls.empty(), docs.userXmls.empty() ? "" : docs.userXmls.back());
    FFormulDataList = nullptr;
    TrybSeryjny = false;
}

// Two answers come back: the return value says whether the run goes on, and Handled says whether D
// holds a document for this form. A skipped form gives true with Handled false; a failed
// generation gives false with Handled true.
bool SendRun::TworzJedenZWielu(bool Send, TFormulData* Form, TDeclaration& D,
                               platform::StringList& Remembered, bool& SignatureChosen,
                               bool& AnyBlock, std::vector<std::string>& HandledPacks,
                               bool& Handled) {
    Handled = false;
    // A form with an MDID belongs to a main form and gets no document of its own here.
    if (!Form->MDID().empty()) return true;
    int status = 0;
    if (!CanSendAgain(Form, status)) {
        SkipSentForm(Form, status, Form->ShortCaption());
        return true;
    }
    // The index and the package list must be set up before Generate, which can call
    // GetNextFormInPack to collect the remaining forms of the package.
    FFormulIndexInPack = -1;
    SetCurrentForm(Form);
    FFormulInPackList->AddFirst(Form);
    const std::string pack = Form->PackID();
    if (!pack.empty()) {
        // The first form of this package has already merged its other members, so this one is
        // passed over without ending the run.
        if (std::find(HandledPacks.begin(), HandledPacks.end(), pack) != HandledPacks.end())
            return true;
        HandledPacks.push_back(pack);
    }
    AddRaportLine("Tworzenie danych: " + lib::Quoted(Form->ShortCaption()) +
                  (FRunTest ? " do <font color=\"Red\"><b>TESTOWEGO</b></font> systemu "
                              "e-Deklaracje."
                            : " do systemu e-Deklaracje."));
    Handled = true;
    bool userBreak = false;
    const bool ok = Generate(true, true, D, userBreak);
    // One form with XML errors ends the whole run, and since sending comes after the loop, the
    // earlier documents are not sent either.
    if (FDataXSDXML->ListaBledowXML().Count() > 0) {
        ReportErrorLines(Send, " Dokument nie został wysłany.");
        lib::ShowRaport();
        return false;
    }
    if (!ok) {
        if (userBreak) {
            ReportUserBreak(Form);
            lib::ShowRaport();
        }
        return false;
    }
    // Authorization is asked for only when sending, when its use is switched on, and when the form
    // exports this key. Once a signature has been chosen, later forms are not asked about.
    if (Send && FUseAuthenticationData && !SignatureChosen &&
        FDataXSDXML->ExportValues().IsKey("JESTBEZPODPISU")) {
        const bool goOn = SeveralAuthorization(Form, D, Remembered, SignatureChosen);
        // Accumulated over the forms, because the engine receives a single flag for the whole
        // batch: one document with a block list sets it for all.
        AnyBlock = AnyBlock || D.BlockList.Count() > 0;
        return goOn;
    }
    return true;
}

// Sends the batch in one engine call, then walks through the generated and the skipped forms to
// update their logs.
void SendRun::SendSeveral(TEDeklaracje* Binding, const TRunDocuments& Docs, bool AnyBlock,
                          IProgressbarEvent* Progress, int Count) {
    AddRaportLine("Trwa wysyłanie.");
    const std::size_t n = Docs.xmls.size();
    std::vector<std::string> refs(n), texts(n), replies(n);
    std::vector<bool> done(n, false);
    // An empty batch counts as started. This happens when each form was skipped, and their status
    // is then refreshed without a false message about an interrupted sending.
    bool started = n == 0;
    try {
        if (n > 0) {
            Binding->WizardExecute(Docs.xmls, Docs.attachments, refs, texts, AnyBlock, replies,
                                   Docs.titles, done);
            started = std::find(done.begin(), done.end(), true) != done.end();
        }
    } catch (const std::exception& e) {
        lib::ShowMessageBox(e.what(), "UWAGA!", ui::kMbIconError);
        AddRaportLine(std::string("<b><font color=Red>") + e.what() +
                      "<br><br>Wysyłanie zostało przerwane.</font></b>");
        // After an exception no log row is written for any form of the batch.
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
        // Count lies one past the last loop position, Count - 1, and so reports completion. The
        // abort answer is not used, as the sending is over.
        Progress->lpVtbl->OnProgress(Progress, 0, Count - 1, Count, &abort, 0);
    }
    std::vector<TFormulData*> forms = Docs.forms;
    // Generated forms keep indexes 0 to n - 1, matching docs, and skipped ones follow. With two
    // generated and one skipped, i = 2 gives generated false, and the conditionals below pass
    // empty strings instead of reading past the vectors.
    forms.insert(forms.end(), FListaPominietych.begin(), FListaPominietych.end());
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const bool generated = i < n;
        if (!RecordSeveral(Binding, forms[i], generated, generated && done[i],
                           generated ? refs[i] : std::string(),
                           generated ? texts[i] : std::string(),
                           generated ? Docs.titles[i] : std::string(),
                           generated ? Docs.userXmls[i] : std::string()))
            break;
    }
    AddRaportLine("<b><u>KONIEC wysyłania danych: " +
                  (FCurrentForm ? FCurrentForm->ShortCaption() : std::string()) +
                  ToSystem(FRunTest));
    lib::ShowRaport();
}

// Writes the outcome of one form to its log. False means the sending was broken off and stops the
// caller's loop; a rejected document gives true, so the forms after it are still recorded.
bool SendRun::RecordSeveral(TEDeklaracje* Binding, TFormulData* Form, bool Generated, bool Done,
                            const std::string& ref, const std::string& statusTx,
                            const std::string& title, const std::string& userXml) {
    // A skipped form counts as done because it has an earlier log to refresh. For a generated one,
    // a reference not starting with a question mark can stand in for the engine's success answer.
    const bool isDone =
        !Generated || Done || (Binding->NewWizard(false) && !ref.empty() && ref[0] != '?');
    if (!isDone) {
        if (ref.empty() && statusTx.empty()) {
            AddRaportLine("<b><font color=\"Red\">Wysłanie danych zostało przerwane!</font></b>");
            return false;
        }
        AddRaportLine("<b><font color=\"Red\">Wysłanie danych dokumentu " + lib::Quoted(title) +
                      " nie powiodło się !</font></b>");
        return true;
    }
    // The current form and its loaded log must agree, because OdczytajStatus saves the log into
    // FCurrentForm.
    SetCurrentForm(Form);
    OdczytajDaneZPolaEDeklaracje(Form);
    int status = 0;
    std::string text, errors;
    if (Generated) {
        TLogRow row;
        row.DataCzas = platform::GetClock().Now();
        row.TEST = FRunTest;
        row.Identyfikator = ref;
        row.StatusNo = 0;
        row.StatusTx = statusTx;
        row.XML = userXml;
        AppendLogRow(row);
        if (ref.empty()) {
            AddRaportLine(
                "Wystąpił nieznany problem z wysyłką danych. Brak identyfikatora dokumentu " +
                lib::Quoted(Form->UserShortCaption()) +
                ".<br>Prawdopodobnie należy powtórzyć wysłanie danych");
            AddRaportLine("Status po wysłaniu dokumentu: " + lib::Quoted(statusTx));
            // Without a reference there is no status read, which would otherwise store the log, so
            // it is stored here.
            ZapiszDaneDoPolaEDeklaracje(Form);
            lib::ShowRaport();
        } else if (!OdczytajStatus(Binding, ref, status, text, errors)) {
            AddRaportLine(
                "<b><font color=\"Red\">Wystąpił nieznany błąd w czasie odczytywania numeru "
                "statusu dokumentu " +
                lib::Quoted(Form->UserShortCaption()) + "!</font></b>");
            lib::ShowRaport();
        }
    } else {
        // A form skipped as sent before has its status read again while it is not final.
        const std::vector<TLogRow> rows = LogRows();
        if (!rows.empty()) {
            const int last = rows.back().StatusNo.value_or(0);
            // 200 and values from 400 up are final. A last status of 302 is read again, 200 or 412
            // is not, and a missing number counts as 0 and is read.
            if (last != 200 && last < 400)
                OdczytajStatus(Binding, rows.back().Identyfikator, status, text, errors);
        }
    }
    // Comes after the status read so that the followers receive the new status. It loads their
    // logs into Data, hence the current form and the shown log are restored right after.
    RecordPackageFollowers(Form);
    SetCurrentForm(Form);
    FPerson.ShowSelectedLog();
    FBylaTransmisja = true;
    return true;
}

// Copies the main form's last log row to the other forms of its package, since they were sent
// inside its document.
void SendRun::RecordPackageFollowers(TFormulData* Main) {
    const std::vector<TLogRow> mainRows = LogRows();
    if (mainRows.empty() || !FFormulInPackList->PackOf(Main)) return;
    // Copied out before the loop, because loading a follower's log replaces the contents of Data.
    const TLogRow main = mainRows.back();
    const std::string where = Main->ID() + " - " + Main->UserShortCaption();
    TFormulData* follower = nullptr;
    while (FFormulInPackList->Next(follower)) {
        OdczytajDaneZPolaEDeklaracje(follower);
        // An existing last row is overwritten, so repeated status reads do not add rows to a
        // follower's log.
        if (Data.RecordCount() > 0) {
            Data.Last();
            Data.Edit();
        } else {
            Data.Append();
        }
        Data.FieldByName("DataCzas").SetAsFloat(main.DataCzas);
        Data.FieldByName("TEST").SetAsBoolean(main.TEST);
        Data.FieldByName("Identyfikator").SetAsString(main.Identyfikator);
        // A missing number stays null in the follower too; it must not turn into a 0.
        if (main.StatusNo)
            Data.FieldByName("StatusNo").SetAsInteger(*main.StatusNo);
        else
            Data.FieldByName("StatusNo").Clear();
        Data.FieldByName("StatusTx").SetAsString(main.StatusTx);
        // The follower stores a pointer to the main form in place of a second copy of the XML and
        // the UPO.
        Data.FieldByName("XML").SetAsString("Dane XML są zapamiętane w formularzu: " + where);
        Data.FieldByName("UPO").SetAsString("Dane UPO są zapamiętane w formularzu: " + where);
        Data.Post();
        ZapiszDaneDoPolaEDeklaracje(follower);
    }
}

// Called back during generation to name the next form to merge. The first call registers the form
// passed in; later calls in a several-documents run search the list for the next sendable member
// of the same package and return it through Form.
formmodel::TGetNextFormResult SendRun::GetNextFormInPack(formmodel::TDataXSDXML* DataXSDXML,
                                                         TFormulData*& Form) {
    ++FFormulIndexInPack;
    formmodel::TGetNextFormResult result = formmodel::gnfr_none;
    if (FFormulIndexInPack == 0) {
        result = formmodel::gnfr_AddFirst;
        if (FFormulInPackList) FFormulInPackList->AddFirst(Form);
    }
    // Outside a several-documents run no further member is searched for, so a later call returns
    // gnfr_none from here.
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
            if (SkipSentForm(candidate, status, candidate->UserShortCaption())) skipped = true;
            continue;
        }
        // Only sendable members are numbered. With A sent before and B and C open, index 1 passes
        // over A without counting it, gives B number 0 and returns C.
        if (number++ != FFormulIndexInPack) continue;
        Form = candidate;
        DataXSDXML->SetMainFormulDataToXML(candidate);
        FFormulInPackList->AddNext(candidate);
        AddRaportLine(
            "Dodanie do \"paczki\" kolejnego formularza: " + candidate->UserShortCaption() + ".");
        candidate->SetUserShortCaption("Kolejny w \"paczce\": " + candidate->UserShortCaption());
        return formmodel::gnfr_AddNext;
    }
    // gnfr_Skip appears only when this call skipped a form for the first time. The next call finds
    // it already listed and answers gnfr_none, which lets the caller's loop end.
    return skipped ? formmodel::gnfr_Skip : formmodel::gnfr_none;
}

}  // namespace qo::library
