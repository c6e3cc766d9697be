// Sending and status reading through the host exports, against the stand-in engine.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formmodel/formset/zestaw_formularzy.h"
#include "include/QendroOrvikLib.h"
#include "lib/registry.h"
#include "lib/report.h"
#include "library/bstr.h"
#include "library/qendro_orvik_lib.h"
#include "library/send_window.h"
#include "platform/date_time.h"
#include "platform/ui/headless.h"
#include "platform/ui/window.h"
#include "tests/library/fake_engine.h"
#include "tests/library/host_test_support.h"
#include "tests/library/send_window_fixture.h"
#include "tests/support/temp_registry.h"

namespace qo::library {
namespace {

// Builds the forms.ini section of one form, already in UTF-8. The identifier goes into both the
// section name and the ID key, and everything else is the same for every form, so two forms made
// here belong to the same taxpayer and differ by number alone.
std::string Form(const std::string& id) {
    return "[FORM_ZZ1_" + id +
           "]\r\nsymbol=ZZ-1\r\nalias=ZZ1\r\nname=ZZ-1 Deklaracja pokazowa\r\nID=" + id +
           "\r\nType=1\r\nDIGXName=ZZ1\r\nP1=Zażółć gęślą jaźń\r\nP2=1520,50\r\nP3=2025\r\n";
}

using fixtures::SaveNotices;

// Runs the exports with the registry pointing at the fake engine's folder and the sample folder as
// current directory. The engine's log is the main evidence: tests compare which calls arrived, in
// what order and from which directory.
class SendEngineTest : public ::testing::Test {
protected:
    SendEngineTest() : engine("current") {
        ui.SetFailureReporter([this](const std::string& m) { failures.push_back(m); });
        // This local hides the member of the same name. The member is already built at this point,
        // so the engine path is written while the temporary registry is in place.
        lib::TRegistry registry;
        registry.SetRootKey(platform::HKEY_CURRENT_USER);
        registry.OpenKey("\\Software\\OrvikSD\\eNorbaPost", true);
        registry.WriteString("Path", engine.Folder().string());
        registry.CloseKey();
        // Saved before the change, since the destructor returns to this directory.
        before = std::filesystem::current_path();
        std::filesystem::current_path(kSample);
        sample = kSample.string();
    }
    ~SendEngineTest() override {
        Clear();
        // The setting belongs to the library and not to the fixture, so it would carry over into
        // the next test.
        SetStatusTest(0);
        std::filesystem::current_path(before);
    }
    // The sample definition; a start script may offer sending without a qualified signature.
    void AddForm(const std::string& id, const std::string& startScript = "",
                 const std::string& log = "") {
        // The script goes into the empty start block of the sample definition; with no script the
        // definition comes out unchanged. The assertions below leave this helper only, and the
        // calling test carries on after a failed one.
        std::string digx = ReadFile(kSample / "ZZ1.DIGX");
        const std::string empty = "<SkryptPoczatkowy><![CDATA[]]>";
        digx.replace(digx.find(empty), empty.size(),
                     "<SkryptPoczatkowy><![CDATA[" + startScript + "]]>");
        std::string text = Form(id);
        // A form's sending log sits in a second section named by the bare identifier: form 2001
        // has its fields in FORM_ZZ1_2001 and its log in 2001. Without a log the section is left
        // out, as for a form that was never sent.
        if (!log.empty()) text += "[" + id + "]\r\nType=1\r\nzip=0\r\nData=" + log + "\r\n";
        Arg name("ZZ1.DIGX"), body(digx), data(text);
        ASSERT_EQ(AddDigX(name.b, body.b), QO_TRUE);
        ASSERT_EQ(AddData(data.b), QO_TRUE);
    }
    // Counts over the whole log since the fixture was built. A test with several cases must
    // subtract the count taken before the call, or look at the new part of the log.
    int Count(const std::string& what) const {
        const std::string log = engine.Log();
        int n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }

    test::TempRegistry registry;
    platform::ui::HeadlessBackend ui;
    std::vector<std::string> failures;
    test::FakeEngine engine;
    std::filesystem::path before;
    std::string sample;
};

TEST_F(SendEngineTest, CreateXMLAndSendRunsTheEngineAndKeepsTheLog) {
    SetStatusTest(1);
    AddForm("2001");
    // Registered before sending, so that the save made by the sending is reported to it.
    SaveNotices notices;
    IQendroOrvikLibMainExIntf* intf = nullptr;
    GetQendroOrvikLibMainExIntf(&intf);
    ASSERT_NE(intf, nullptr);
    intf->lpVtbl->SetOnSaveData(intf, &notices);
    // Engines answer in Windows-1250.
    engine.Set("statustx", "Dokument przyj\xEAty");
    // A fixed clock makes the time in the stored row predictable: it must read 30-04-26 13:05:09.
    ui.Clock().SetNow(platform::EncodeDateTime(2026, 4, 30, 13, 5, 9, 0));
    Arg id("2001"), auth("");
    QO_BSTR xml = nullptr, raport = nullptr;
    EXPECT_EQ(CreateXMLAndSend(id.b, &xml, &raport, QO_FALSE, QO_FALSE, auth.b, 1, nullptr),
              QO_TRUE);
    // The engine calls run in the engine's own folder, as the log shows further down, so the
    // library has to return to the caller's directory afterwards.
    EXPECT_EQ(std::filesystem::current_path(), kSample);
    const std::string sent = Take(xml);
    const std::string report = Take(raport);
    EXPECT_NE(sent.find("<P_1>Zażółć gęślą jaźń</P_1>"), std::string::npos);
    EXPECT_NE(engine.Xml(0).find("<P_1>Zażółć gęślą jaźń</P_1>"), std::string::npos);

    // The tail of every logged call. Adding it to each expected entry also checks the directory
    // the call was made from.
    const std::string in = " cwd=" + engine.Folder().string() + "\n";
    const std::string log = engine.Log();
    const auto add = log.find("AddXMLEx(\"");
    ASSERT_NE(add, std::string::npos) << log;
    // The test doesn't fix the title, so it is cut out of the log and put back into the expected
    // text. The ten characters skipped are AddXMLEx, the bracket and the opening quote; the title
    // runs to the next quote.
    const std::string title = log.substr(add + 10, log.find('"', add + 10) - add - 10);
    EXPECT_FALSE(title.empty());
    // Compared as a whole, so an extra, missing or reordered call fails. The outbox is emptied
    // before the document is added, and the status is asked first under the queue number ?1, then
    // under the reference REF-1 the document received.
    EXPECT_EQ(log, "RemoveXML(NULL)" + in + "AddXMLEx(\"" + title + "\",1)" + in +
                       "ShowWizardNew(0,1,5,NULL)" + in + "GetStatus(\"?1\",1,0)" + in +
                       "GetStatus(\"REF-1\",1,0)" + in);
    EXPECT_NE(report.find("Status informuje że dokument został przetworzony poprawnie przez "
                          "<font color=\"Red\">TESTOWY</font> system e-Deklaracje"),
              std::string::npos);

    QO_BSTR data = nullptr;
    ASSERT_EQ(GetData(id.b, &data, 0), QO_TRUE);
    const std::string section = Take(data);
    // The row is stored under the received reference, not under the queue number, with the time of
    // the fixed clock.
    EXPECT_NE(section.find("idRef=REF-1,czas=30-04-26 13:05:09,"), std::string::npos) << section;
    EXPECT_NE(section.find("statusNo=200"), std::string::npos) << section;
    // The engine's single byte for ę has become UTF-8 by the time the row is stored.
    EXPECT_NE(section.find("Dokument przyjęty"), std::string::npos) << section;

    // The host is not told during the call. The notice arrives once the backend's time moves on,
    // so a host that doesn't let its messages run would not see it yet.
    EXPECT_TRUE(notices.ids.empty());
    ui.Advance(20);
    ASSERT_FALSE(notices.ids.empty());
    EXPECT_EQ(notices.ids.back(), "2001");
    EXPECT_NE(notices.data.back().find("REF-1"), std::string::npos);
    EXPECT_TRUE(failures.empty()) << failures.front();
    intf->lpVtbl->Release(intf);
}

TEST_F(SendEngineTest, StatusReadsWhileTheServiceIsStillProcessing) {
    struct Case {
        const char* name;
        uint16_t statusTest;
        std::string status;
        // The number of engine calls expected, and below it the time that passes between the first
        // and the last of them.
        int reads;
        std::int64_t waited;
    };
    // The waits between reads are 250 long: five reads have four waits, 1000 in total, and three
    // reads have two, 500. Reading stops after the fifth answer of 102, and the call still
    // succeeds. With the status test set there is one read and no wait.
    const Case cases[] = {
        {"status test set", 1, "102", 1, 0},
        {"still processing", 0, "102", 5, 1000},
        {"processing, then accepted", 0, "301,302,200", 3, 500},
    };
    for (const Case& c : cases) {
        engine.Set("status", "0," + c.status);
        SetStatusTest(c.statusTest);
        Arg ref("REF-7");
        QO_BSTR report = nullptr, text = nullptr;
        int32_t status = 0;
        // Time is taken from the headless backend, which is why the wait can be compared exactly.
        const auto start = ui.Now();
        // The log keeps the calls of the earlier cases, so the count before this call is
        // subtracted.
        const int readsBefore = Count("GetStatus(\"REF-7\",0,1)");
        EXPECT_EQ(ReadStatus(0, ref.b, &report, &status, &text, QO_FALSE, QO_TRUE), QO_TRUE)
            << c.name;
        EXPECT_EQ(Count("GetStatus(\"REF-7\",0,1)") - readsBefore, c.reads) << c.name;
        EXPECT_EQ(ui.Now() - start, c.waited) << c.name;
        // Both strings belong to the caller after the call, so they are taken even though nothing
        // checks them.
        Take(report);
        Take(text);
    }
}

TEST_F(SendEngineTest, StatusIsExplainedByGatewayAndNumber) {
    struct Case {
        const char* name;
        bool test;
        std::string ref;
        std::string status;
        std::string line;
        std::string box;
    };
    // The same number can mean different things: 300 is still processing on the normal gateway but
    // an error on the test one, while 301 is processing on the test gateway too. Report and box
    // are checked separately because they differ: for 200 the report names the number and the box
    // doesn't.
    const Case cases[] = {
        {"accepted", false, "R1", "200",
         "<font color=\"Green\">Status 200 informuje że dokument został przetworzony poprawnie.",
         "Status informuje że dokument został przetworzony poprawnie.\nMożesz wydrukować "
         "\"Urzędowe Potwierdzenie Odbioru\""},
        {"processing", false, "R1", "102",
         "<font color=\"Blue\">Status 102 (\"\") informuje że w systemie e-Deklaracje trwa",
         "Status 102 (\"\") informuje że w systemie e-Deklaracje trwa przetwarzanie przesłanych "
         "danych.\nNależy powtórzyć odbiór statusu."},
        {"300 normal", false, "R1", "300", "<font color=\"Blue\">Status 300",
         "Status 300 (\"\") informuje że w systemie e-Deklaracje trwa przetwarzanie"},
        {"300 test", true, "R1", "300",
         "<font color=\"Red\">Status 300 (\"\") informuje że wystąpiły błędy! Dane dokumentu",
         "Status 300 (\"\") informuje że wystąpiły błędy! Dane nie zostały przyjęte przez "
         "TESTOWY system e-Deklaracje."},
        {"301 test", true, "R1", "301", "<font color=\"Blue\">Status 301",
         "Status 301 (\"\") informuje że w TESTOWYM systemie e-Deklaracje trwa przetwarzanie "
         "przesłanych danych.\nNależy powtórzyć odbiór statusu."},
        {"rejected", false, "R1", "400",
         "<font color=\"Red\">Status 400 (\"\") informuje że wystąpiły błędy! Dokument",
         "Status informuje że wystąpiły błędy! Dane nie zostały przyjęte przez system "
         "e-Deklaracje."},
    };
    for (const Case& c : cases) {
        // This does not choose the gateway; the argument of ReadStatus does. The cases of the
        // normal gateway get its wording although the setting is on.
        SetStatusTest(1);
        engine.Set("status", "0," + c.status);
        // Otherwise a box shown for an earlier case could satisfy the transcript check of this
        // one.
        ui.ClearTranscript();
        ui.AnswerBox("", c.box, platform::ui::MsgResult::OK);
        Arg ref(c.ref);
        QO_BSTR report = nullptr, text = nullptr;
        int32_t status = 0;
        // The last argument is false here, and a message box is expected. The previous test passes
        // true and prepares no answer for a box.
        const QO_WordBool ok =
            ReadStatus(0, ref.b, &report, &status, &text, c.test ? QO_TRUE : QO_FALSE, QO_FALSE);
        const std::string r = Take(report);
        Take(text);
        EXPECT_EQ(ok, QO_TRUE) << c.name;
        EXPECT_NE(r.find(c.line), std::string::npos) << c.name << ": " << r;
        // The closing line of the report must name the gateway asked, whatever the status was.
        EXPECT_NE(r.find(c.test ? "KONIEC odczytywania statusu z TESTOWEGO systemu e-Deklaracje"
                                : "KONIEC odczytywania statusu z systemu e-Deklaracje"),
                  std::string::npos)
            << c.name;
        EXPECT_TRUE(ui.TranscriptHas(c.box)) << c.name;
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
}

// The start script offers sending without a qualified signature and supplies the person's data.
// What reaches the XML is reshaped: NIP 123-456-32-18 loses its dashes and becomes 1234563218, and
// the birth date 1980-05-17 comes from the first six digits of the PESEL, 800517.
constexpr const char* kWithoutSignature =
    "procedure Start; begin Eksport('JESTBEZPODPISU') := 1; "
    "Eksport('OPISBEZPODPISU') := 'Bez podpisu'; Eksport('NIP') := '123-456-32-18'; "
    "Eksport('NAZWISKO') := 'Nowak'; Eksport('IMIE1') := 'Jan'; "
    "Eksport('PESEL') := '80051712345' end;";

TEST_F(SendEngineTest, AuthorizationDataGoIntoTheSentXmlOnly) {
    struct Case {
        const char* name;
        std::string hostData;
        bool dialog;
        std::string block;  // in the sent XML; empty: none
    };
    // Data from the host win over those of the script: the first case sends Anna Kowalska and not
    // Jan Nowak. As the host also gives the amount, no dialog is needed. In the second the amount
    // is missing, so the dialog asks for it, and 2 500 typed with a space is sent as 2500.00.
    const Case cases[] = {
        {"host amount, no dialog",
         "NIP=1234563218,IMIE1=Anna,NAZWISKO=Kowalska,DATAUR=1980-05-17,KWOTAPOP=1234.56", false,
         "<podp:NIP>1234563218</podp:NIP><podp:ImiePierwsze>Anna</podp:ImiePierwsze>"
         "<podp:Nazwisko>Kowalska</podp:Nazwisko><podp:DataUrodzenia>1980-05-17</"
         "podp:DataUrodzenia><podp:Kwota>1234.56</podp:Kwota>"},
        {"amount typed in the dialog", "", true,
         "<podp:NIP>1234563218</podp:NIP><podp:ImiePierwsze>Jan</podp:ImiePierwsze>"
         "<podp:Nazwisko>Nowak</podp:Nazwisko><podp:DataUrodzenia>1980-05-17</"
         "podp:DataUrodzenia><podp:Kwota>2500.00</podp:Kwota>"},
    };
    SetStatusTest(1);
    for (const Case& c : cases) {
        Clear();
        engine.Set("add", "1");
        AddForm("2001", kWithoutSignature);
        int shown = 0;
        // The handler plays the person in the modal dialog and counts its openings, so the first
        // case can also prove that no dialog appeared.
        ui.OnModal("TEditPodpis_Form", [&](platform::ui::Window& w) {
            ++shown;
            auto& amount = w.Get<platform::ui::Edit>("e_Kwota");
            amount.SetFocus();
            amount.Type("2 500");
            w.Get<platform::ui::Button>("BitBtn1").Click();
        });
        Arg id("2001"), auth(c.hostData);
        QO_BSTR xml = nullptr, raport = nullptr;
        // Read before the call, because the log still holds the sending of the previous case.
        const int sentBefore = Count("ShowWizardNew");
        EXPECT_EQ(CreateXMLAndSend(id.b, &xml, &raport, QO_FALSE, QO_TRUE, auth.b, 1, nullptr),
                  QO_TRUE)
            << c.name;
        Take(xml);
        Take(raport);
        EXPECT_EQ(shown, c.dialog ? 1 : 0) << c.name;
        EXPECT_EQ(Count("ShowWizardNew") - sentBefore, 1) << c.name;
        // The engine numbers its documents from 0 and keeps those of earlier cases, so the latest
        // has the index one below the number of additions.
        const std::string sent = engine.Xml(Count("AddXMLEx(") - 1);
        // The block is matched as one piece, so the order of the elements counts as well as their
        // values.
        EXPECT_NE(sent.find(c.block), std::string::npos) << c.name << ": " << sent;
        QO_BSTR data = nullptr;
        ASSERT_EQ(GetData(id.b, &data, 0), QO_TRUE);
        const std::string section = Take(data);
        // Shows that a row was stored at all; without it the two checks for missing authorization
        // data would also pass on an empty log.
        EXPECT_NE(section.find("idRef=REF-"), std::string::npos) << c.name;
        EXPECT_EQ(section.find("DaneAutoryzujace"), std::string::npos) << c.name;
        EXPECT_EQ(section.find("podp:Kwota"), std::string::npos) << c.name;
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(SendEngineTest, CancelledSigningModeSendsNothing) {
    SetStatusTest(1);
    AddForm("2001", kWithoutSignature);
    // BitBtn3 leaves the dialog without choosing, where BitBtn1 in the other tests confirms it.
    ui.OnModal("TEditPodpis_Form",
               [](platform::ui::Window& w) { w.Get<platform::ui::Button>("BitBtn3").Click(); });
    ui.AnswerBox("", "zostało przerwane przez użytkownika!", platform::ui::MsgResult::OK);
    Arg id("2001"), auth("");
    QO_BSTR xml = nullptr, raport = nullptr;
    EXPECT_EQ(CreateXMLAndSend(id.b, &xml, &raport, QO_FALSE, QO_TRUE, auth.b, 1, nullptr),
              QO_FALSE);
    Take(xml);
    // The report repeats the reason shown in the box, so a host that keeps only the report learns
    // why nothing was sent.
    EXPECT_NE(Take(raport).find("Wysłanie danych zostało przerwane przez użytkownika!"),
              std::string::npos);
    // Not even the emptying of the outbox is logged: the question about signing comes before the
    // first engine call.
    EXPECT_EQ(engine.Log(), "");
}

// A host progress callback that breaks off at a given position (-1: never).
struct Progress : IProgressbarEvent {
    // Shared by every instance and defined after the struct, because its functions cast to the
    // complete type.
    static const IProgressbarEventVtbl table;
    explicit Progress(int abortAt) : abortAt(abortAt) { lpVtbl = &table; }
    int abortAt;
    std::vector<int> positions;
};
// The order of the entries is the binary contract: the three IUnknown functions, then the progress
// call. The lambdas capture nothing, so they convert to plain function pointers. The reference
// counts are constants because the object lives on the test's stack and is not freed through
// Release.
const IProgressbarEventVtbl Progress::table = {
    [](IProgressbarEvent*, const QO_GUID*, void**) -> QO_HRESULT { return QO_E_NOINTERFACE; },
    [](IProgressbarEvent*) -> uint32_t { return 2; },
    [](IProgressbarEvent*) -> uint32_t { return 1; },
    [](IProgressbarEvent* self, int32_t, int32_t, int32_t Position, QO_Boolean* Abort, int32_t) {
        // The cast holds because this table is installed by the constructor of Progress alone.
        auto* p = static_cast<Progress*>(self);
        // Noted before the abort check, so the position at which the run is broken off is in the
        // list too.
        p->positions.push_back(Position);
        // The flag is written only to break off; otherwise it keeps the value the caller gave it.
        if (Position == p->abortAt) *Abort = 1;
    },
};

TEST_F(SendEngineTest, SeveralDocumentsGoInOneEngineRun) {
    // A stored row with status 200 and test=0, which makes a form count as already sent and
    // accepted.
    const std::string accepted =
        "\"idRef=R1,czas=30-04-24 13:05:09,statusNo=200,statusTx=Przyjęto,test=0,XML=<a/>,"
        "CzyKorekta=0,Uzasadnienie=,UPO=\"";
    struct Case {
        const char* name;
        bool accepted;
        int abortAt;
        int adds;
        std::string report;
        std::vector<int> positions;
    };
    // The positions run from 0 to the number of forms, so two forms give 0, 1, 2. Skipped forms
    // advance the progress as well, which is why the second case has the same positions with no
    // addition. Breaking off at 0 leaves that one position and adds nothing.
    const Case cases[] = {
        {"two unsent forms", false, -1, 2, "KONIEC wysyłania danych", {0, 1, 2}},
        {"all accepted before",
         true,
         -1,
         0,
         "Pominięcie wcześniej wysłanego (status:200) formularza: ",
         {0, 1, 2}},
        {"broken off before the first",
         false,
         0,
         0,
         "Tworzenie danych zostało przerwane przez użytkownika.",
         {0}},
    };
    SetStatusTest(1);
    for (const Case& c : cases) {
        Clear();
        engine.Set("add", "1");
        AddForm("2001", "", c.accepted ? accepted : "");
        AddForm("2002", "", c.accepted ? accepted : "");
        // Marks where this case starts in the log; what follows this length is the new part.
        const std::string logBefore = engine.Log();
        Progress progress(c.abortAt);
        Arg all(""), auth("");
        QO_BSTR xml = nullptr, raport = nullptr;
        CreateXMLAndSend(all.b, &xml, &raport, QO_FALSE, QO_FALSE, auth.b, 1, &progress);
        Take(xml);
        const std::string report = Take(raport);
        const std::string log = engine.Log().substr(logBefore.size());
        // Counted in the new part of the log, as Count would include the documents of earlier
        // cases.
        int adds = 0;
        for (size_t at = log.find("AddXMLEx("); at != std::string::npos;
             at = log.find("AddXMLEx(", at + 1))
            ++adds;
        EXPECT_EQ(adds, c.adds) << c.name << "\n" << log;
        // The wizard must open when documents were added and stay closed when there were none, so
        // a run with nothing to send does not show it.
        EXPECT_EQ(log.find("ShowWizardNew") != std::string::npos, c.adds > 0) << c.name;
        EXPECT_NE(report.find(c.report), std::string::npos) << c.name << ": " << report;
        EXPECT_EQ(progress.positions, c.positions) << c.name;
        if (c.adds == 2) {
            // Though both documents went in one engine run, each form has to get a row of its own
            // with a reference.
            for (const char* id : {"2001", "2002"}) {
                Arg form(id);
                QO_BSTR data = nullptr;
                ASSERT_EQ(GetData(form.b, &data, 0), QO_TRUE);
                EXPECT_NE(Take(data).find("idRef=REF-"), std::string::npos) << c.name << id;
            }
        }
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(SendEngineTest, OneTaxpayerIsAskedForTheAmountOnce) {
    SetStatusTest(1);
    // Both forms use the same script and so carry the same NIP; the amount given for the first
    // serves for the second.
    AddForm("2001", kWithoutSignature);
    AddForm("2002", kWithoutSignature);
    int shown = 0;
    ui.OnModal("TEditPodpis_Form", [&](platform::ui::Window& w) {
        ++shown;
        auto& amount = w.Get<platform::ui::Edit>("e_Kwota");
        amount.SetFocus();
        amount.Type("700");
        w.Get<platform::ui::Button>("BitBtn1").Click();
    });
    Arg all(""), auth("");
    QO_BSTR xml = nullptr, raport = nullptr;
    CreateXMLAndSend(all.b, &xml, &raport, QO_FALSE, QO_TRUE, auth.b, 1, nullptr);
    Take(xml);
    Take(raport);
    EXPECT_EQ(shown, 1);
    // One dialog, two documents: the 700 typed once has to appear as 700.00 in both.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(engine.Xml(i).find("<podp:Kwota>700.00</podp:Kwota>"), std::string::npos)
            << engine.Xml(i);
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(SendEngineTest, TwoFormsOfOnePackageMakeOneDocument) {
    SetStatusTest(1);
    // The collective definition takes every further form of the package.
    std::string collective = ReadFile(kSample / "ZZ1.DIGX");
    const std::string empty = "<SkryptPoczatkowy><![CDATA[]]>";
    collective.replace(collective.find(empty), empty.size(),
                       "<SkryptPoczatkowy><![CDATA[procedure Start; begin while NextForm do ; "
                       "end;]]>");
    // Both definitions have to be loaded: the ordinary one that the forms name in DIGXName and the
    // collective one they name in DIGXNameZ.
    Arg name("ZZ1.DIGX"), body(ReadFile(kSample / "ZZ1.DIGX"));
    Arg nameZ("ZZ1Z.DIGX"), bodyZ(collective);
    ASSERT_EQ(AddDigX(name.b, body.b), QO_TRUE);
    ASSERT_EQ(AddDigX(nameZ.b, bodyZ.b), QO_TRUE);
    // The second form starts with a rejected row under the reference OLD, so the test can see
    // whether that row is replaced.
    const std::string follower =
        "\"idRef=OLD,czas=30-04-24 13:05:09,statusNo=400,statusTx=Odrzucony,test=1,XML=<a/>,"
        "CzyKorekta=0,Uzasadnienie=,UPO=\"";
    // The first pair fixes the element type as two C strings, which lets the second be written in
    // bare braces. The pointer from follower stays valid because that string outlives the loop.
    for (const auto& [id, log] : {std::pair{"2001", ""}, {"2002", follower.c_str()}}) {
        // The shared PackID joins the two forms into a package, and DIGXNameZ names the definition
        // that builds the common document.
        std::string text = Form(id) + "DIGXNameZ=ZZ1Z\r\nPackID=P1\r\n";
        if (*log) text += "[" + std::string(id) + "]\r\nType=1\r\nzip=0\r\nData=" + log + "\r\n";
        Arg data(text);
        ASSERT_EQ(AddData(data.b), QO_TRUE);
    }
    Arg all(""), auth("");
    QO_BSTR xml = nullptr, raport = nullptr;
    EXPECT_EQ(CreateXMLAndSend(all.b, &xml, &raport, QO_FALSE, QO_FALSE, auth.b, 1, nullptr),
              QO_TRUE);
    Take(xml);
    const std::string report = Take(raport);
    EXPECT_EQ(Count("AddXMLEx("), 1) << engine.Log();
    // The title itself contains quotes, so it is looked for by its beginning and not cut out at
    // the next quote.
    EXPECT_NE(engine.Log().find("AddXMLEx(\"Paczka formularzy. Pierwszy w \"paczce\": "),
              std::string::npos)
        << engine.Log();
    EXPECT_NE(report.find("Dodanie do \"paczki\" kolejnego formularza: "), std::string::npos)
        << report;
    Arg second("2002");
    QO_BSTR data = nullptr;
    ASSERT_EQ(GetData(second.b, &data, 0), QO_TRUE);
    const std::string section = Take(data);
    // The follower's last row now points at the main form.
    EXPECT_NE(section.find("idRef=REF-1"), std::string::npos) << section;
    // The follower stores no XML of its own; its row says in which form the document is kept.
    EXPECT_NE(section.find("Dane XML są zapamiętane w formularzu: 2001 - "), std::string::npos)
        << section;
    // The last row was overwritten and not followed by a new one, so the old reference must be
    // gone.
    EXPECT_EQ(section.find("idRef=OLD"), std::string::npos) << section;
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(SendEngineTest, StatusCommandAsksForAReferenceWhenTheLogHasNone) {
    struct Case {
        const char* name;
        bool select;
        // Without a value the question is either cancelled or, when no form is selected, not
        // reached.
        std::optional<std::string> typed;  // answer of the reference question
        std::string errors;                // the engine's error text, in Windows-1250
        std::string box;                   // empty: none
        std::string row;                   // in the stored log; empty: nothing stored
    };
    // The error text is split after its last escape because a hexadecimal escape takes in every
    // hex digit that follows, and the c of the next syllable is one. The two bytes are ł and ą in
    // Windows-1250, which gives the połączenia expected in the box.
    const Case cases[] = {
        {"nothing selected", false, std::nullopt, "",
         "Proszę wybrać zeznanie do sprawdzenia statusu.", ""},
        {"question cancelled", true, std::nullopt, "", "", ""},
        {"reference typed", true, "REF-9", "", "", "idRef=REF-9"},
        {"engine fails", true, "?7",
         "Brak po\xB3\xB9"
         "czenia",
         "Wystąpił błąd \"Brak połączenia\" w czasie odczytywania numeru statusu !", ""},
    };
    SetStatusTest(1);
    for (const Case& c : cases) {
        // Declared before the window, which is given items of this set, so that the set is
        // destroyed after it.
        formmodel::TZestawFormularzy set;
        platform::StringList lines;
        lines.SetText(Form("2001") + Form("2002"));
        set.LoadFromStrings(lines);
        // Plays the host's storage through the two callbacks. Looking up an identifier that was
        // never saved gives an empty log, which is what makes the command ask for a reference.
        std::map<std::string, std::string> logs;
        TSelectFormulToSend_Form window;
        window.FShowRaport = false;
        window.StatusTest = true;
        window.OnLoadData = [&](const std::string& id, std::string& data) { data = logs[id]; };
        window.OnSaveData = [&](const std::string&, const std::string& id, const std::string& data,
                                const std::string&, const std::string&) { logs[id] = data; };
        // The nodes follow the order of this list, so node 0 selected below is form 2001.
        window.SetFormulList({{"A", set.Items(0)}, {"B", set.Items(1)}});
        if (c.select) window.ListBox1.Select(window.ListBox1.NodeAt(0));
        if (c.select) ui.AnswerInput("Odczytywanie statusu danych zeznania", c.typed);
        if (!c.box.empty()) ui.AnswerBox("", c.box, platform::ui::MsgResult::OK);
        // Set in every round, also to empty, so an error text does not stay for the next case.
        engine.Set("errors", c.errors);
        engine.Set("status", "200");
        const std::string before = engine.Log();
        window.b_GetStatus.Click();
        // The engine may be called exactly when a reference was typed. With nothing selected, or
        // with the question cancelled, its log must not grow.
        EXPECT_EQ(engine.Log().size() > before.size(), c.typed.has_value()) << c.name;
        if (c.row.empty()) {
            // A failed reading leaves the log as it was, although the engine was called and a
            // reference was given.
            EXPECT_EQ(logs["2001"], "") << c.name;
        } else {
            EXPECT_NE(logs["2001"].find(c.row), std::string::npos) << c.name << logs["2001"];
            EXPECT_NE(logs["2001"].find("statusNo=200"), std::string::npos) << c.name;
        }
        EXPECT_TRUE(failures.empty()) << c.name << ": " << failures.front();
        failures.clear();
    }
}

TEST_F(SendEngineTest, EveryCallStartsWithoutAnEarlierTransmission) {
    struct Case {
        const char* name;
        bool send;  // the second call sends, and the person breaks the sending off
    };
    const Case cases[] = {{"create only", false}, {"send that transmits nothing", true}};
    SetStatusTest(1);
    AddForm("2001");
    // Every round first makes a real transmission and then a call that transmits nothing, and
    // checks that the second call clears what the first one left behind.
    for (const Case& c : cases) {
        // The sending case changes the reference and the show setting further down, so a round
        // sets them again before its first call.
        engine.Set("ref", "REF");
        engine.Set("show", "1");
        engine.Set("status", "200");
        Arg id("2001"), auth("");
        QO_BSTR xml = nullptr, raport = nullptr;
        ASSERT_EQ(CreateXMLAndSend(id.b, &xml, &raport, QO_FALSE, QO_FALSE, auth.b, 1, nullptr),
                  QO_TRUE)
            << c.name;
        Take(xml);
        Take(raport);
        // Asserted, because the false expected at the end proves nothing unless the flag was true
        // before.
        ASSERT_TRUE(Lib().SelectFormulToSend_Form->BylaTransmisja()) << c.name;

        if (c.send) {
            // With no reference and the wizard answering 0 the engine transmits nothing, which the
            // library treats as sending broken off: it shows a box and returns false.
            engine.Set("ref", "");
            engine.Set("show", "0");
            ui.AnswerBox("", "zostało przerwane!", platform::ui::MsgResult::OK);
            EXPECT_EQ(CreateXMLAndSend(id.b, &xml, &raport, QO_FALSE, QO_FALSE, auth.b, 1, nullptr),
                      QO_FALSE)
                << c.name;
        } else {
            // Creating without sending must clear the flag as well, though it has no engine part
            // of its own.
            EXPECT_EQ(CreateXML(id.b, &xml, &raport, QO_FALSE), QO_TRUE) << c.name;
            EXPECT_FALSE(Take(xml).empty()) << c.name;
        }
        Take(xml);
        Take(raport);
        EXPECT_FALSE(Lib().SelectFormulToSend_Form->BylaTransmisja()) << c.name;
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(SendEngineTest, DocumentOnlyQueuedByTheEngineIsReportedAsWaiting) {
    engine.Set("ref", "");  // the outbox keeps the document unsent
    engine.Set("status", "0");
    TSelectFormulToSend_Form window;
    window.FShowRaport = false;
    window.StatusTest = true;
    // Passing false picks the normal gateway, as the closing line of the report and the first
    // number in the logged status call confirm. The window is used directly here, without the
    // exports.
    TEDeklaracje* binding = window.DajEDeklaracje(false);
    ASSERT_NE(binding, nullptr);
    std::string ref, statusTx, reply;
    // Puts the document into the engine's outbox. As the engine gives no reference, the document
    // can be asked for only by its queue number, ?1.
    binding->WizardExecute("<a/>", "", ref, statusTx, false, reply, "t");
    // The sending may have written to the shared report too; emptied here, it holds just the text
    // of the status reading.
    lib::ClearRaport();
    // A value the engine does not answer with, so the 0 checked below has to come from the
    // reading.
    int status = -1;
    std::string text, errors;
    // Waiting in the outbox is an answer and not an error: the reading succeeds with status 0.
    EXPECT_TRUE(window.OdczytajStatus(binding, "?1", status, text, errors));
    EXPECT_EQ(status, 0);
    const std::string report = lib::Raport().Text();
    // The quotes are empty because the document has no description to put between them.
    EXPECT_NE(report.find("<b><font color=\"Red\">Dokument \"\" został zapisany w bazie danych i "
                          "oczekuje na wysłanie do e-Deklaracji.</font></b>"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("<b><u>KONIEC odczytywania statusu z systemu e-Deklaracje</u></b>"),
              std::string::npos);
    EXPECT_NE(engine.Log().find("GetStatus(\"?1\",0,0)"), std::string::npos);
    EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
}  // namespace qo::library
