// The parts of a run that every kind of run shares: the builder, the engine bindings, the
// questions before a send, generation and its error report, and the send log of the current form.
#include "library/send_run.h"

#include "lib/report.h"
#include "lib/str_replace.h"
#include "lib/text_utils.h"
#include "lib/wait_cursor.h"
#include "platform/clock.h"
#include "platform/data_fields.h"

namespace qo::library {

namespace ui = platform::ui;
using formmodel::TFormulData;

// The builder asks for the next form of a package through a callback that captures this object, so
// the run must stay at one address; its copy operations are deleted for that reason. The log table
// is opened here, so the log methods can use Data from the start.
SendRun::SendRun(SendRunPerson& Person)
    : FPerson(Person), FDataXSDXML(std::make_unique<formmodel::TDataXSDXML>()) {
    FDataXSDXML->OnGetNextForm = [this](formmodel::TDataXSDXML* builder, TFormulData*& form) {
        return GetNextFormInPack(builder, form);
    };
    // LogRows and AppendLogRow find these fields by name, so a field renamed or added here has to
    // be changed in both of them too. The definitions must be in place before Open.
    Data.field_defs = {{"TEST", platform::FieldType::Boolean, 0},
                       {"DataCzas", platform::FieldType::DateTime, 0},
                       {"Identyfikator", platform::FieldType::String, 40},
                       {"StatusNo", platform::FieldType::Integer, 0},
                       {"StatusTx", platform::FieldType::String, 300},
                       {"XML", platform::FieldType::Memo, 0},
                       {"Uzasadnienie", platform::FieldType::Memo, 0},
                       {"CzyKorekta", platform::FieldType::Integer, 0},
                       {"UPO", platform::FieldType::Memo, 0}};
    Data.Open();
}

SendRun::~SendRun() = default;

bool SendRun::AddDigX(const std::string& Name, const std::string& Data) {
    return FDataXSDXML->AddDigX(Name, Data);
}

int SendRun::GetCzyBezPodpisu(TFormulData* Form, std::string& Caption, bool Flag) {
    // Cleared first, so text left over from an earlier call is not taken for an answer about this
    // form.
    Caption.clear();
    return FDataXSDXML->GetCzyBezPodpisu(Form, Caption, Flag) ? 1 : 0;
}

bool SendRun::StopGeneration() {
    if (!FDataXSDXML->IsCreationXML()) return false;
    FDataXSDXML->Terminate();
    FPerson.GenerateStopping();
    return true;
}

// Keeps the builder's main form in step with the current form. The pointer is only borrowed, and
// the rows in Data are not reloaded here; OdczytajDaneZPolaEDeklaracje does that.
void SendRun::SetCurrentForm(TFormulData* Form) {
    FCurrentForm = Form;
    FDataXSDXML->SetMainFormulDataToXML(Form);
}

// Returns false only when the person answers No to one of the questions. Both questions look at
// the same snapshot of the log, and a run in test mode asks nothing.
bool SendRun::TestWarunkowPoczatkowych() {
    if (TestMode) return true;
    const std::vector<TLogRow> rows = LogRows();
    // The second button, No, is the default, so pressing Enter without reading does not send the
    // document twice.
    const unsigned question = ui::kMbYesNo | ui::kMbIconQuestion | ui::kMbDefButton2;
    if (LogIsAccepted(rows) && !ToJestKorektaZeznania &&
        Box("Ten dokument był już wysłany i przyjęty przez system e-Deklaracje! \n\nCzy mimo "
            "tego ponownie wysłać dane?",
            "UWAGA !", question) == ui::MsgResult::No)
        return false;
    // The correction flag silences the question above but not this one: a correction is still
    // questioned while an earlier sending waits for its answer.
    if (LogIsAwaiting(rows) &&
        Box("Ten dokument był już wcześniej wysłany i oczekuje na akceptację przez "
            "e-Deklaracje!\n\nCzy mimo tego ponownie wysłać dane?",
            "UWAGA !", question) == ui::MsgResult::No)
        return false;
    return true;
}

std::string SendRun::ModeCaption(bool test) {
    return test ? "Wysyłanie danych do TESTOWEGO systemu e-Deklaracje"
                : "Wysyłanie deklaracji do US...";
}

// Makes the binding on first use and keeps it, slot 1 for the test gateway and slot 0 for the
// other. The slot owns it, so the returned pointer is good only until BeginRun, EndRun or
// FreeEDeklaracje resets that slot. A kept binding is returned as it is: a later change of
// StatusTest reaches only a binding made afterwards.
TEDeklaracje* SendRun::DajEDeklaracje(bool test) {
    std::unique_ptr<TEDeklaracje>& slot = FEDeklaracje[test ? 1 : 0];
    if (slot) return slot.get();
    auto binding = std::make_unique<TEDeklaracje>();
    binding->WinControl = FPerson.Owner();
    binding->test = test;
    binding->NoWaitForStatus = StatusTest;
    // The slot is filled only after this check. When the module is not found, the caller gets
    // null, the slot stays empty, and the next call tries again and shows the box again.
    if (!binding->Exists()) {
        Box("Program nie odnalazł na dysku zainstalowanego modułu do wysyłania danych do systemu "
            "e-Deklaracje. Proszę ponownie zainstalować program.",
            ModeCaption(test), ui::kMbIconQuestion);
        return nullptr;
    }
    slot = std::move(binding);
    return slot.get();
}

std::string SendRun::SendModeCaption() const {
    // A run that only creates has no binding; its gateway kind is the run's test mode.
    if (!FEDeklaracje[0] && !FEDeklaracje[1]) return ModeCaption(FRunTest);
    // The test caption needs the test binding alone. With only slot 1 filled it is the test text;
    // with slot 0 filled, or both, it is the ordinary one.
    return ModeCaption(FEDeklaracje[1] != nullptr && FEDeklaracje[0] == nullptr);
}

void SendRun::AddReportHeader() {
    // The blank line separates this run from earlier report text, so it is left out when the
    // report does not exist yet or is empty.
    if (lib::RaportIfExists() && lib::Raport().Count() > 0) lib::AddRaport("<br>");
    lib::AddRaport("<b><big>Raport modułu wysyłania danych do systemu e-Deklaracje.</big></b>");
    lib::AddRaport("Data i czas operacji: " + platform::DateTimeToStr(platform::GetClock().Now()) +
                   "<br>");
}

// Drops both bindings, so the run makes new ones with the current settings, and empties the
// builder's lists, so errors and notes of an earlier run are not reported again.
void SendRun::BeginRun() {
    FEDeklaracje[0].reset();
    FEDeklaracje[1].reset();
    // The mode is fixed for the whole run: EndRun releases the binding by this copy, even if
    // TestMode has been changed meanwhile.
    FRunTest = TestMode;
    FDataXSDXML->ListaBledowXML().Clear();
    FDataXSDXML->ListaInfoXML().Clear();
}

// The error count is read while the XML is being written, so the builder's lists may be cleared
// only after that part.
void SendRun::EndRun(bool WriteXML, const std::string& UserXML) {
    if (WriteXML) {
        AddRaportLine("");
        AddRaportLine("<b>Dane XML:</b>");
        AddRaportLine("");
        // Escaped because the report is HTML; otherwise the tags of the XML would be taken as
        // markup and not shown.
        AddRaportLine(EscapeForHtml(UserXML));
        AddRaportLine("");
        AddRaportLine("<b>Koniec danych XML.</b>");
        if (FDataXSDXML->ListaBledowXML().Count() > 0)
            AddRaportLine("<b>!!! Spis błędów znajduje się powyżej danych XML. !!!</b>");
        AddRaportLine("");
    }
    FDataXSDXML->ListaBledowXML().Clear();
    FDataXSDXML->ListaInfoXML().Clear();
    // Only the slot of this run's mode is released. A binding of the other kind, made for instance
    // while reading a log row with a different TEST value, stays until BeginRun or
    // FreeEDeklaracje.
    FEDeklaracje[FRunTest ? 1 : 0].reset();
    // The list of skipped forms lasts one run, so the next run reports them anew.
    FListaPominietych.clear();
}

// Empties the declaration first, because one D can serve several forms in turn and must not carry
// over the previous text. When generation fails, the XML lists stay empty and the errors remain in
// the builder's list for ReportErrorLines.
bool SendRun::Generate(bool Collective, bool Silent, TDeclaration& D, bool& UserBreak) {
    D.XMLList.Clear();
    D.UserXMLList.Clear();
    D.BlockList.Clear();
    D.Attachments.clear();
    std::string xml, userXml;
    UserBreak = false;
    bool ok = false;
    {
        // The inner block limits the hourglass to the generation itself; it is gone before any
        // result is handled.
        const lib::WaitCursorScope hourglass;
        ok = FDataXSDXML->GenerateXML(
            Collective, Silent, xml, userXml, D.Attachments, UserBreak,
            [this](formmodel::TDataXSDXML*, bool isLocal) { FPerson.GenerateStarted(isLocal); },
            [this](formmodel::TDataXSDXML*, bool isLocal) { FPerson.GenerateFinished(isLocal); });
    }
    if (ok) TakeGeneratedXML(xml, userXml, D);
    return ok;
}

// The user text is taken by value because it is rewritten here for reading: its entities become
// plain characters, while xml keeps its escaping for sending.
void SendRun::TakeGeneratedXML(const std::string& xml, std::string userXml, TDeclaration& D) {
    D.XMLList.SetText(xml);
    for (const auto& [from, to] :
         {std::pair{"&amp;", "&"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}})
        userXml = lib::ReplaceAll(userXml, from, to);
    D.UserXMLList.SetText(userXml);
    // Each list is checked by itself, since an empty text gives a list with no line to delete. A
    // text of three lines leaves two.
    if (D.XMLList.Count() > 0) D.XMLList.Delete(0);
    if (D.UserXMLList.Count() > 0) D.UserXMLList.Delete(0);
    const platform::StringList& info = FDataXSDXML->ListaInfoXML();
    if (info.Count() > 0) {
        AddRaportLine("<b><font color=\"Blue\">Są dodatkowe informacje</font></b>");
        AddRaportLine("");
        for (int i = 0; i < info.Count(); ++i) AddRaportLine(info[i]);
    }
}

// Reads the builder's error list without clearing it, so it has to run before EndRun.
void SendRun::ReportErrorLines(bool Send, const char* Consequence) {
    AddRaportLine(std::string("<b><font color=\"Red\">Wystąpiły błędy podczas tworzenia pliku "
                              "XML.") +
                  (Send ? Consequence : "") + "</font></b>");
    AddRaportLine("");
    const platform::StringList& errors = FDataXSDXML->ListaBledowXML();
    for (int i = 0; i < errors.Count(); ++i) AddRaportLine(errors[i]);
}

void SendRun::ReportXMLErrors(bool Send, TFormulData* Form) {
    ReportErrorLines(Send, " Wysyłanie danych nie może być kontynuowane.");
    // The report gets the errors in any case; this flag governs only the message box. Form must
    // not be null when the flag is set.
    if (FShowRaport) {
        std::string text =
            "Wystąpiły błędy podczas tworzenia pliku XML z zeznaniem " + Form->ShortCaption();
        if (Send) text += "\n. Wysyłanie danych nie może być kontynuowane.";
        Box(text, SendModeCaption(), ui::kMbIconError);
    }
}

void SendRun::ReportUserBreak(TFormulData* Form) {
    AddRaportLine(
        "<b><font color=\"Red\">Wysłanie danych zostało przerwane przez "
        "użytkownika!</font></b>");
    Box("Wysłanie zeznania " + lib::Quoted(Form->ShortCaption()) +
            " zostało przerwane przez użytkownika!",
        SendModeCaption(), ui::kMbIconError);
}

// ---- the send log of the current form ----

std::vector<TLogRow> SendRun::LogRows() {
    std::vector<TLogRow> rows;
    // Record numbers start at 1, so the last one equals RecordCount; an empty table gives an empty
    // vector.
    for (int i = 1; i <= Data.RecordCount(); ++i) {
        Data.WithRecord(i, [&] {
            TLogRow row;
            row.TEST = Data.FieldByName("TEST").AsBoolean();
            row.DataCzas = Data.FieldByName("DataCzas").AsFloat();
            row.Identyfikator = Data.FieldByName("Identyfikator").AsString();
            const platform::Field& status = Data.FieldByName("StatusNo");
            // A null status stays an empty optional and is not turned into 0; AppendLogRow
            // likewise leaves the field unset, so the difference survives a round trip.
            if (!status.IsNull()) row.StatusNo = static_cast<int>(status.AsInteger());
            row.StatusTx = Data.FieldByName("StatusTx").AsString();
            row.XML = Data.FieldByName("XML").AsString();
            row.Uzasadnienie = Data.FieldByName("Uzasadnienie").AsString();
            const platform::Field& korekta = Data.FieldByName("CzyKorekta");
            if (!korekta.IsNull()) row.CzyKorekta = static_cast<int>(korekta.AsInteger());
            row.UPO = Data.FieldByName("UPO").AsString();
            rows.push_back(std::move(row));
        });
    }
    return rows;
}

// Changes only the table in memory. The host receives the log when ZapiszDaneDoPolaEDeklaracje is
// called.
void SendRun::AppendLogRow(const TLogRow& Row) {
    Data.Append();
    Data.FieldByName("TEST").SetAsBoolean(Row.TEST);
    Data.FieldByName("DataCzas").SetAsFloat(Row.DataCzas);
    Data.FieldByName("Identyfikator").SetAsString(Row.Identyfikator);
    if (Row.StatusNo) Data.FieldByName("StatusNo").SetAsInteger(*Row.StatusNo);
    Data.FieldByName("StatusTx").SetAsString(Row.StatusTx);
    Data.FieldByName("XML").SetAsString(Row.XML);
    Data.FieldByName("Uzasadnienie").SetAsString(Row.Uzasadnienie);
    if (Row.CzyKorekta) Data.FieldByName("CzyKorekta").SetAsInteger(*Row.CzyKorekta);
    Data.FieldByName("UPO").SetAsString(Row.UPO);
    Data.Post();
}

// Replaces the table with the stored log of the form, refreshing unfinished rows on the way. The
// table is emptied before anything is loaded, so without a handler, a form or stored text the log
// ends up empty and does not show another form's rows.
void SendRun::OdczytajDaneZPolaEDeklaracje(TFormulData* Form) {
    Data.EmptyTable();
    std::string text;
    if (OnLoadData && Form) OnLoadData(Form->ID(), text);
    bool changed = false;
    if (!text.empty()) {
        for (TLogRow row : LogRowsFromText(text)) {
            // A missing status counts as 0, outside the range below. Status 302 is asked about
            // again and 200 is not, unless its identifier starts with a question mark.
            const int status = row.StatusNo.value_or(0);
            // A document only queued, or still being processed, has its status read again.
            if ((!row.Identyfikator.empty() && row.Identyfikator[0] == '?') ||
                (status >= 300 && status <= 399)) {
                // Without a binding the row is kept just as it was loaded.
                if (TEDeklaracje* binding = DajEDeklaracje(row.TEST)) {
                    binding->NewWizard(false);
                    std::string ref, statusTx, errors, upo;
                    int number = 0;
                    if (binding->GetStatus(row.Identyfikator, ref, number, statusTx, errors, upo,
                                           binding->StatusOnLine)) {
                        // The engine can answer with a new reference for the document; an empty
                        // one must not wipe out the identifier already held.
                        if (!ref.empty() && ref != row.Identyfikator) {
                            row.Identyfikator = ref;
                            changed = true;
                        }
                        if (number != status) row.StatusNo = number;
                        if (statusTx != row.StatusTx) row.StatusTx = statusTx;
                        if (upo != row.UPO) row.UPO = upo;
                    }
                    // The first query uses the value the binding came with; later ones through the
                    // same binding run with it set to true.
                    binding->StatusOnLine = true;
                }
            }
            AppendLogRow(row);
        }
    }
    if (Data.RecordCount() > 0) Data.First();
    // Storing reads the rows back from Data, so it must wait until the loop has appended all of
    // them.
    if (changed) ZapiszDaneDoPolaEDeklaracje(Form);
    FPerson.LogChanged();
}

// Without a handler or a form nothing is stored and the flag stays as it was. Otherwise the host
// and the person get the same log text, and the flag remains set until ResetKoniecznyZapisDanych.
void SendRun::ZapiszDaneDoPolaEDeklaracje(TFormulData* Form) {
    if (!OnSaveData || !Form) return;
    const std::vector<TLogRow> rows = LogRows();
    const std::string log = LogRowsToText(rows);
    OnSaveData(Form->TypeID(), Form->ID(), log, LogStatusList(rows, StatusTest), LogRefList(rows));
    FKoniecznyZapisDanych = true;
    FPerson.LogStored(Form->ID(), log);
}

// Not a plain query: it reloads Data with this form's log and may ask the engine for statuses,
// while FCurrentForm stays unchanged.
bool SendRun::CanSendAgain(TFormulData* Form, int& Status) {
    OdczytajDaneZPolaEDeklaracje(Form);
    return LogCanSendAgain(LogRows(), Status);
}

}  // namespace qo::library
