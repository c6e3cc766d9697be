// Status reading: the polling of the engine, the log row it updates and the report lines and
// boxes that explain the status.
#include <string>

#include "lib/report.h"
#include "lib/text_utils.h"
#include "lib/wait_cursor.h"
#include "library/send_run.h"
#include "platform/clock.h"
#include "platform/data_fields.h"
#include "platform/date_time.h"

namespace qo::library {
namespace ui = platform::ui;

namespace {

// Five reads with a pause between them wait at most 4 x 250 = 1000 ms, not counting the engine's
// own time.
constexpr int kStatusReads = 5;
constexpr int kStatusReadPauseMs = 250;

// Decides only whether to poll again. ExplainStatus treats a wider range as still in progress, so
// a 303 ends the polling yet is explained as processing.
bool StillProcessing(int status) { return status == 102 || status == 301 || status == 302; }

// Moves the log to the row of that reference; false when there is none.
bool LocateRow(platform::DataSet& data, const std::string& ref) {
    // Record numbers start at 1. The first row with the reference wins, and without a match the
    // log stays on the last row tried.
    for (int i = 1; i <= data.RecordCount(); ++i) {
        data.SetRecNo(i);
        if (data.FieldByName("Identyfikator").AsString() == ref) return true;
    }
    return false;
}

}  // namespace

// Reads the current row of the log, so the caller must have moved to the right row first.
void SendRun::ReportLogRow(bool Test, const std::string& Ref) {
    const platform::Field& status = Data.FieldByName("StatusNo");
    AddRaportLine("<br>Odczytany status danych: ");
    AddRaportLine("Data i czas wysłania danych: <b>" +
                  platform::DateTimeToStr(Data.FieldByName("DataCzas").AsFloat()) + "</b>");
    AddRaportLine(
        std::string(Test ? "Identyfikator danych TESTOWYCH: <b>" : "Identyfikator danych: <b>") +
        Ref + "</b>");
    AddRaportLine("Numer statusu: <b>" +
                  (status.IsNull() ? std::string() : std::to_string(status.AsInteger())) + "</b>");
    AddRaportLine("Opis statusu: <b>" + Data.FieldByName("StatusTx").AsString() + "</b><br>");
}

// Turns the status of the current log row into a report line and, where wanted, a box. The
// branches go from accepted to in progress, and whatever remains is an error; a row without a
// number counts as 0 and so never looks accepted.
void SendRun::ExplainStatus(bool Test, const std::string& Ref) {
    const platform::Field& field = Data.FieldByName("StatusNo");
    const int status = field.IsNull() ? 0 : static_cast<int>(field.AsInteger());
    const std::string N = field.IsNull() ? std::string() : std::to_string(status);
    const std::string T = lib::Quoted(Data.FieldByName("StatusTx").AsString());
    const std::string C = lib::Quoted(FCurrentForm ? FCurrentForm->ShortCaption() : std::string());
    const std::string caption = ModeCaption(Test);
    // Blue and red lines always reach the report; their box only outside a several-documents
    // run with boxes wanted, else the report window opens.
    auto alert = [&](const std::string& line, const std::string& box, unsigned icon) {
        AddRaportLine(line);
        if (FShowRaport && !TrybSeryjny)
            Box(box, caption, icon);
        else
            lib::ShowRaport();
    };
    // Success is silent in a several-documents run; otherwise the line is written and the box
    // depends on FShowRaport.
    auto success = [&](const std::string& line, const std::string& box) {
        if (TrybSeryjny) return;
        AddRaportLine(line);
        if (FShowRaport) Box(box, caption, ui::kMbIconInformation);
    };
    if (Test) {
        if (status == 200) {
            success(
                "<b><font color=\"Green\">Status informuje że dokument został przetworzony "
                "poprawnie przez <font color=\"Red\">TESTOWY</font> system "
                "e-Deklaracje\".</font></b>",
                "Status informuje że dokument został poprawnie przetworzony przez TESTOWY "
                "system e-Deklaracje.");
        } else if (status == 102 || (status >= 301 && status <= 399)) {
            alert("<b><font color=\"Blue\">Status " + N + " (" + T +
                      ") informuje że w <font color=\"Red\">TESTOWYM</font> systemie e-Deklaracje "
                      "trwa przetwarzanie danych dokumentu " +
                      C + ". Należy powtórzyć odbiór statusu\".</font></b>",
                  "Status " + N + " (" + T +
                      ") informuje że w TESTOWYM systemie e-Deklaracje trwa przetwarzanie "
                      "przesłanych danych.\nNależy powtórzyć odbiór statusu.",
                  ui::kMbIconInformation);
        } else {
            alert("<b><font color=\"Red\">Status " + N + " (" + T +
                      ") informuje że wystąpiły błędy! Dane dokumentu " + C +
                      " nie zostały przyjęte przez TESTOWY system e-Deklaracje.</font></b>",
                  "Status " + N + " (" + T +
                      ") informuje że wystąpiły błędy! Dane nie zostały przyjęte przez TESTOWY "
                      "system e-Deklaracje.",
                  ui::kMbIconError);
        }
        // Test results stop here, so a test status of 200 can never mark the form as printed
        // below.
        return;
    }
    if (status == 200) {
        if (FCurrentForm) FCurrentForm->SetPrinted(true);
        success("<b><font color=\"Green\">Status " + N +
                    " informuje że dokument został przetworzony poprawnie. Można wydrukować "
                    "\"Urzędowe Potwierdzenie Odbioru\".</font></b>",
                "Status informuje że dokument został przetworzony poprawnie.\nMożesz wydrukować "
                "\"Urzędowe Potwierdzenie Odbioru\"");
    } else if (status == 102 || (status >= 300 && status <= 399)) {
        alert("<b><font color=\"Blue\">Status " + N + " (" + T +
                  ") informuje że w systemie e-Deklaracje trwa przetwarzanie dokumentu " + C +
                  ". Należy powtórzyć odbiór statusu\".</font></b>",
              "Status " + N + " (" + T +
                  ") informuje że w systemie e-Deklaracje trwa przetwarzanie przesłanych "
                  "danych.\nNależy powtórzyć odbiór statusu.",
              ui::kMbIconInformation);
    } else if (!Ref.empty() && Ref[0] == '?') {
        // A reference starting with a question mark belongs to a document that is stored but not
        // sent yet. It is tested after 200 and the processing range, so a real status takes
        // precedence over it.
        alert("<b><font color=\"Red\">Dokument " +
                  lib::Quoted(FCurrentForm ? FCurrentForm->UserShortCaption() : std::string()) +
                  " został zapisany w bazie danych i oczekuje na wysłanie do "
                  "e-Deklaracji.</font></b>",
              "Dane zostały zapisane w bazie danych i oczekują na wysłanie do e-Deklaracji.",
              ui::kMbIconError);
    } else {
        alert("<b><font color=\"Red\">Status " + N + " (" + T +
                  ") informuje że wystąpiły błędy! Dokument " + C +
                  " nie został przyjęty przez system e-Deklaracje.</font></b>",
              "Status informuje że wystąpiły błędy! Dane nie zostały przyjęte przez system "
              "e-Deklaracje.",
              ui::kMbIconError);
    }
}

// Polls the engine for one reference, writes the result to its log row and stores the log in the
// current form. The caller must have loaded that form's log beforehand. The return value tells
// whether the engine could be read, not whether the document was accepted.
bool SendRun::OdczytajStatus(TEDeklaracje* binding, const std::string& ref, int& status,
                             std::string& statusTx, std::string& errors) {
    statusTx.clear();
    errors.clear();
    // Taken from the binding, because a status can be read from the other system than the one
    // chosen for sending.
    const bool test = binding->test;
    const std::string testPart = test ? " z <font color=\"Red\">TESTOWEGO</font> systemu "
                                        "e-Deklaracje"
                                      : " z systemu e-Deklaracje";
    if (!TrybSeryjny)
        AddRaportLine("<b><u>Zainicjowano odczytywanie statusu dokumentu " + ref + testPart +
                      (FCurrentForm
                           ? " danych dokumentu: " + FCurrentForm->ShortCaption() + "</u></b>"
                           : ".</u></b>"));
    std::string upo;
    bool ok = false;
    {
        // The block limits the wait cursor to the polling, so it is gone before a box can open.
        const lib::WaitCursorScope hourglass;
        const int reads = StatusTest ? 1 : kStatusReads;
        for (int i = 0; i < reads; ++i) {
            // Pausing before a repeat avoids a useless wait after the last read. Statuses 301,
            // 301, 200 take three reads and two pauses, 500 ms together.
            if (i > 0) platform::Sleep(kStatusReadPauseMs);
            ok = binding->GetStatus(ref, status, statusTx, errors, upo);
            if (!ok || !StillProcessing(status)) break;
        }
        // Set even when the read failed.
        FBylaPoprawnaWysylkaLubSprawdzanieStatusu = true;
    }
    // Done also after a failed read, because ReportLogRow below shows whatever row this leaves
    // current.
    const bool found = LocateRow(Data, ref);
    if (ok) {
        if (found) {
            Data.Edit();
        } else {
            // A reference may have no row, for example when the user typed it in by hand. The new
            // row then gets the time of this read, as the sending time is not known.
            Data.Append();
            Data.FieldByName("DataCzas").SetAsFloat(platform::GetClock().Now());
            Data.FieldByName("TEST").SetAsBoolean(test);
        }
        Data.FieldByName("Identyfikator").SetAsString(ref);
        Data.FieldByName("StatusNo").SetAsInteger(status);
        Data.FieldByName("StatusTx").SetAsString(statusTx);
        Data.FieldByName("UPO").SetAsString(upo);
        // Posted before the log is stored and explained, since ExplainStatus reads the status back
        // from this row.
        Data.Post();
        FPerson.LogChanged();
        ZapiszDaneDoPolaEDeklaracje(FCurrentForm);
        ExplainStatus(test, ref);
    }
    // With neither a result nor a matching row, the current row would belong to another reference,
    // so nothing is printed.
    if (!TrybSeryjny && (ok || found)) ReportLogRow(test, ref);
    if (!TrybSeryjny) {
        const std::string end = test ? "<b><u>KONIEC odczytywania statusu z TESTOWEGO systemu "
                                       "e-Deklaracje"
                                     : "<b><u>KONIEC odczytywania statusu z systemu e-Deklaracje";
        AddRaportLine(FCurrentForm
                          ? end + " danych zeznania: " + FCurrentForm->ShortCaption() + "</u></b>"
                          : end + "</u></b>");
    }
    return ok;
}

}  // namespace qo::library
