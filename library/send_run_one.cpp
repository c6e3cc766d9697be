// Creating and sending declarations one by one: each form generated, signed, sent in its own
// outbox run and recorded in its send log before the next one.
#include <algorithm>
#include <string>
#include <vector>

#include "lib/report.h"
#include "lib/text_utils.h"
#include "library/send_run.h"
#include "platform/clock.h"

namespace qo::library {

namespace ui = platform::ui;
using formmodel::TFormulData;

std::string SendRun::ToSystem(bool test) {
    return test ? " do <font color=\"Red\">TESTOWEGO</font> systemu e-Deklaracje.</u></b>"
                : " do systemu e-Deklaracje.</u></b>";
}

// Wraps the form in a one-entry list, runs the list overload and returns its first document. The
// text is empty when StopGeneration answers true or when Send is set and no engine could be
// obtained.
std::string SendRun::TworzXML(bool Send, TFormulData* Form, bool Silent) {
    FDataXSDXML->SetIsOrgValue(true);
    if (StopGeneration()) return {};
    std::vector<std::string> result;
    TworzXML(Send, {{Form->UserShortCaption(), Form}}, Silent, result);
    return result.empty() ? std::string() : result.front();
}

// Takes each form through TworzJeden before the next one is touched. Result can be shorter than
// List, so the indexes must not be matched: entries with packs A, A and none give two texts,
// because the second A is already merged into the first document.
void SendRun::TworzXML(bool Send, const TFormulEntries& List, bool Silent,
                       std::vector<std::string>& Result) {
    Result.clear();
    FDataXSDXML->SetIsOrgValue(true);
    BeginRun();
    TEDeklaracje* binding = nullptr;
    // The binding stays null for a run without sending; TworzJeden returns before using it in that
    // case.
    if (Send && !(binding = DajEDeklaracje(TestMode))) return;
    TDeclaration D;
    std::vector<std::string> handledPacks;
    for (std::size_t index = 0; index < List.size(); ++index) {
        TFormulData* form = List[index].Form;
        // GetNextFormInPack increments this index before reading it, so -1 makes its first call
        // see 0, the first form of the package.
        FFormulIndexInPack = -1;
        SetCurrentForm(form);
        const std::string pack = form->PackID();
        if (!pack.empty()) {
            if (std::find(handledPacks.begin(), handledPacks.end(), pack) != handledPacks.end())
                continue;
            handledPacks.push_back(pack);
        }
        // The answer is kept instead of breaking at once, so the text of the form that ends the
        // run still reaches Result.
        const bool goOn = TworzJeden(Send, form, Silent, index + 1 == List.size(), binding, D);
        // The declaration stays UTF-8 bytes; the host boundary turns it into text.
        Result.push_back(D.XMLList.Text());
        if (!goOn) break;
    }
    EndRun(!Send, StripAuthorizationData(D.UserXMLList.Text()));
}

// The result tells the caller's loop whether to go on, not whether the form was sent: a failed
// last form, or one after which the user chose to continue, also gives true.
bool SendRun::TworzJeden(bool Send, TFormulData* Form, bool Silent, bool Last,
                         TEDeklaracje* Binding, TDeclaration& D) {
    AddReportHeader();
    AddRaportLine("<b><u>Zainicjowano tworzenie danych zeznania: " + Form->ShortCaption() +
                  ToSystem(FRunTest));
    bool userBreak = false;
    const bool ok = Generate(false, Silent, D, userBreak);
    // Checked before ok, so that XML errors are reported in detail whatever Generate returned.
    if (FDataXSDXML->ListaBledowXML().Count() > 0) {
        ReportXMLErrors(Send, Form);
        if (FShowRaport) lib::ShowRaport();
        return false;
    }
    if (!ok) return false;
    if (!Send) return true;
    AddRaportLine("Trwa podpisywanie danych i wysyłanie.");
    // The short circuit matters: a cancelled signing choice ends the run before the engine is
    // called.
    if (!ChooseSigningMode(Form, D) || !SendOne(Form, Last, Binding, D)) return false;
    AddRaportLine("<b><u>KONIEC wysyłania danych zeznania: " + Form->ShortCaption() +
                  ToSystem(FRunTest));
    return true;
}

bool SendRun::SendOne(TFormulData* Form, bool Last, TEDeklaracje* Binding, TDeclaration& D) {
    std::string ref, statusTx, reply;
    bool done = Binding->WizardExecute(D.XMLList.Text(), D.Attachments, ref, statusTx,
                                       D.BlockList.Count() > 0, reply, Form->UserShortCaption());
    // An engine that says no but gives a real reference has sent the document.
    if (!done && Binding->NewWizard(false) && !ref.empty() && ref[0] != '?') done = true;
    const std::string caption = ModeCaption(FRunTest);
    if (done) {
        RecordSent(Form, Binding, ref, statusTx, reply,
                   StripAuthorizationData(D.UserXMLList.Text()));
        return true;
    }
    // Neither a reference nor a status text means the sending was broken off. The run ends without
    // asking about the remaining forms.
    if (ref.empty() && statusTx.empty()) {
        AddRaportLine("<b><font color=\"Red\">Wysłanie danych zostało przerwane!</font></b>");
        Box("Wysłanie zeznania " + lib::Quoted(Form->ShortCaption()) + " zostało przerwane!",
            caption, ui::kMbIconError);
        return false;
    }
    AddRaportLine("<b><font color=\"Red\">Wysłanie danych zeznania nie powiodło się !</font></b>");
    const std::string failed =
        "Wysłanie zeznania " + lib::Quoted(Form->ShortCaption()) + " nie powiodło się !";
    // With no form left there is nothing to ask about, so the box has no question and true lets
    // the caller finish normally.
    if (Last) {
        Box(failed, caption, ui::kMbIconError);
        return true;
    }
    return Box(failed + "\n\nCzy kontynuować wysłanie kolejnych zeznań ?", caption,
               ui::kMbYesNo | ui::kMbIconError) != ui::MsgResult::No;
}

// Adds the sent document to the log, stores the log, and then reads the status. Storing first
// means a failed status read cannot lose the reference.
void SendRun::RecordSent(TFormulData* Form, TEDeklaracje* Binding, const std::string& ref,
                         const std::string& statusTx, const std::string& reply,
                         const std::string& userXml) {
    const std::string caption = ModeCaption(FRunTest);
    FBylaPoprawnaWysylkaLubSprawdzanieStatusu = true;
    // The new row joins the form's own log, whatever the grid showed before.
    OdczytajDaneZPolaEDeklaracje(Form);
    // StatusNo is left unset here; OdczytajStatus later finds this row by its reference and fills
    // the number in.
    TLogRow row;
    row.DataCzas = platform::GetClock().Now();
    row.TEST = FRunTest;
    row.Identyfikator = ref;
    row.StatusTx = statusTx;
    row.XML = userXml;
    AppendLogRow(row);
    FPerson.LogChanged();
    ZapiszDaneDoPolaEDeklaracje(Form);
    // The engine can report success without a reference. No status can be asked for then, so the
    // full reply goes to the report instead.
    if (ref.empty()) {
        AddRaportLine(
            "Wystąpił nieznany problem z wysyłką danych. Brak identyfikatora "
            "danych.<br>Prawdopodobnie należy powtórzyć wysłanie danych");
        AddRaportLine("Status po wysłaniu dokumentu: " + lib::Quoted(statusTx));
        AddRaportLine("Pełna odpowiedź z serwera e-Deklaracje: " +
                      lib::Quoted(DecodeReplyText(reply)));
        Box("Wystąpił nieznany problem z wysyłką danych. Brak identyfikatora "
            "danych.\n\nPrawdopodobnie należy powtórzyć wysłanie danych.",
            caption, ui::kMbIconError);
    } else {
        int status = 0;
        std::string text, errors;
        if (!OdczytajStatus(Binding, ref, status, text, errors)) {
            AddRaportLine(
                "<b><font color=\"Red\">Wystąpił nieznany błąd w czasie "
                "odczytywania numeru statusu !</font></b>");
            Box("Wystapił nieznany błąd w czasie odczytywania numeru statusu !", caption,
                ui::kMbIconInformation);
        }
    }
    // Set on each path through this method, also when the status could not be read, because the
    // log has changed.
    FBylaTransmisja = true;
}

}  // namespace qo::library
