#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formmodel/builder/declaration_builder.h"
#include "formmodel/formset/formul_data.h"
#include "include/QendroOrvikLib.h"
#include "library/edeklaracje.h"
#include "library/formul_in_pack_list.h"
#include "library/send_log.h"
#include "platform/currency.h"
#include "platform/data_set.h"
#include "platform/date_time.h"
#include "platform/string_list.h"
#include "platform/ui/message_box.h"

namespace qo::platform::ui {
class Window;
}

namespace qo::library {

// A form of the run with its caption.
struct TFormulEntry {
    std::string Caption;
    formmodel::TFormulData* Form = nullptr;
};
using TFormulEntries = std::vector<TFormulEntry>;

using TSaveDataEvent =
    std::function<void(const std::string& TypeID, const std::string& ID, const std::string& AData,
                       const std::string& AStates, const std::string& ANrRefs)>;
using TLoadDataEvent = std::function<void(const std::string& ID, std::string& AData)>;
using TCzyToJestKorektaZeznaniaEvent = std::function<bool(formmodel::TFormulData*, bool)>;
using TGetTerminRozliczeniaEvent = std::function<platform::TDateTime(formmodel::TFormulData*)>;
using TGetSposobOpodatkowaniaEvent = std::function<int(formmodel::TFormulData*)>;
inline constexpr int so_brakDanych = 0;
inline constexpr int so_wspolneMalzonkow = 2;
// What the signing-mode dialog was closed with.
enum class TSigningChoice { Cancelled, Signature, Authorization };

// What a create or send run asks of the person at the keyboard and tells them. The send window
// answers with its own dialogs; the run itself shows no window of its own.
class SendRunPerson {
public:
    // A message box or a question, and its answer.
    virtual platform::ui::MsgResult Box(const std::string& Text, const std::string& Caption,
                                        unsigned Flags) = 0;
    // The signing-mode choice over the authorization data (NAME=value lines).
    virtual TSigningChoice ChooseSigningMode(const std::string& DaneAutoryzujace,
                                             const std::string& Opis, bool WspolneZeznanie,
                                             platform::Currency& Kwota,
                                             platform::TDateTime& DataUr) = 0;
    // Progress of a generation: its start, its end, a stop asked for while it runs.
    virtual void GenerateStarted(bool isLocal) = 0;
    virtual void GenerateFinished(bool isLocal) = 0;
    virtual void GenerateStopping() = 0;
    // One line of the run's report.
    virtual void AddRaportLine(const std::string& tx) = 0;
    // The send log changed; a stored log also goes to the host as a save notice.
    virtual void LogChanged() = 0;
    virtual void LogStored(const std::string& ID, const std::string& Log) = 0;
    // The run's records are done: show again the log of the form the person selected.
    virtual void ShowSelectedLog() = 0;
    // The window that owns the engine's outbox window.
    virtual platform::ui::Window* Owner() = 0;

protected:
    ~SendRunPerson() = default;
};

// The create and send run: the declaration builder, the form list of the run, the send log of
// the current form, the engine bindings (made only when a run sends or reads a status), and the
// state a run leaves for the host exports to read.
class SendRun {
public:
    explicit SendRun(SendRunPerson& Person);
    ~SendRun();
    SendRun(const SendRun&) = delete;
    SendRun& operator=(const SendRun&) = delete;

    formmodel::TDataXSDXML& DataXSDXML() { return *FDataXSDXML; }
    bool AddDigX(const std::string& Name, const std::string& Data);
    int GetCzyBezPodpisu(formmodel::TFormulData* Form, std::string& Caption, bool Flag);

    // Asks a running generation to stop; false when none runs.
    bool StopGeneration();
    bool TestWarunkowPoczatkowych();
    TEDeklaracje* DajEDeklaracje(bool test);
    void FreeEDeklaracje(bool test) { FEDeklaracje[test ? 1 : 0].reset(); }
    // Reads a document's status through the binding, records it in the log of the current form
    // and explains it; true when the engine gave a status.
    bool OdczytajStatus(TEDeklaracje* binding, const std::string& ref, int& status,
                        std::string& statusTx, std::string& errors);
    // One form: its declaration XML (empty when none was made).
    std::string TworzXML(bool Send, formmodel::TFormulData* Form, bool Silent);
    // The forms of the list, one XML text per form handled.
    void TworzXML(bool Send, const TFormulEntries& List, bool Silent,
                  std::vector<std::string>& Result);
    // Every form of the list, each separately; one text per declaration with its form.
    void TworzXMLe(bool Send, const TFormulEntries& List,
                   std::vector<std::pair<formmodel::TFormulData*, std::string>>& Result,
                   IProgressbarEvent* Progress, bool Silent);
    // The builder's question for the next form of a package.
    formmodel::TGetNextFormResult GetNextFormInPack(formmodel::TDataXSDXML* DataXSDXML,
                                                    formmodel::TFormulData*& Form);
    void AddReportHeader();
    std::string SendModeCaption() const;
    // The caption of the boxes on the road of a send to that gateway kind.
    static std::string ModeCaption(bool test);

    // The send log of the current form.
    void OdczytajDaneZPolaEDeklaracje(formmodel::TFormulData* Form);
    void ZapiszDaneDoPolaEDeklaracje(formmodel::TFormulData* Form);
    bool CanSendAgain(formmodel::TFormulData* Form, int& Status);
    std::vector<TLogRow> LogRows();
    void AppendLogRow(const TLogRow& Row);

    formmodel::TFormulData* CurrentForm() const { return FCurrentForm; }
    void SetCurrentForm(formmodel::TFormulData* Form);
    bool BylaTransmisja() const { return FBylaTransmisja; }
    void SetBylaTransmisja(bool Value) { FBylaTransmisja = Value; }
    bool KoniecznyZapisDanych() const { return FKoniecznyZapisDanych; }
    void ResetKoniecznyZapisDanych() { FKoniecznyZapisDanych = false; }
    bool BylaPoprawnaWysylkaLubSprawdzanieStatusu() const {
        return FBylaPoprawnaWysylkaLubSprawdzanieStatusu;
    }
    void SetBylaPoprawnaWysylkaLubSprawdzanieStatusu() {
        FBylaPoprawnaWysylkaLubSprawdzanieStatusu = true;
    }

    // The settings a run is made with.
    bool TestMode = false;
    bool FShowRaport = true;
    bool FUseAuthenticationData = true;
    std::string FExtAuthenticationData;
    bool StatusTest = false;
    bool TrybSeryjny = false;
    bool ToJestKorektaZeznania = false;
    TSaveDataEvent OnSaveData;
    TLoadDataEvent OnLoadData;
    TGetSposobOpodatkowaniaEvent OnGetSposobOpodatkowania;

    // The rows of the current form's send log.
    platform::DataSet Data;

private:
    // The working lists of one declaration.
    struct TDeclaration {
        platform::StringList XMLList, UserXMLList, BlockList;
        std::string Attachments;
    };
    // The documents of a several-documents run, one entry per generated document.
    struct TRunDocuments {
        std::vector<std::string> xmls, userXmls, attachments, titles;
        std::vector<formmodel::TFormulData*> forms;
    };
    enum class TGenerated { Ok, Failed, UserBreak };

    void AddRaportLine(const std::string& tx) { FPerson.AddRaportLine(tx); }
    platform::ui::MsgResult Box(const std::string& Text, const std::string& Caption,
                                unsigned Flags) {
        return FPerson.Box(Text, Caption, Flags);
    }
    void BeginRun();
    // Ends a run; a run that only creates writes the last declaration into the report.
    void EndRun(bool WriteXML, const std::string& UserXML);
    bool Generate(bool Collective, bool Silent, TDeclaration& D, bool& UserBreak);
    // Keeps a generated declaration (without its first line) and reports the builder's notes.
    void TakeGeneratedXML(const std::string& xml, std::string userXml, TDeclaration& D);
    void ReportXMLErrors(bool Send, formmodel::TFormulData* Form);
    // The heading of the builder's error lines (with what follows for a send) and the lines.
    void ReportErrorLines(bool Send, const char* Consequence);
    void ReportUserBreak(formmodel::TFormulData* Form);
    // One declaration of a one-by-one run: false ends the run.
    bool TworzJeden(bool Send, formmodel::TFormulData* Form, bool Silent, bool Last,
                    TEDeklaracje* Binding, TDeclaration& D);
    bool SendOne(formmodel::TFormulData* Form, bool Last, TEDeklaracje* Binding, TDeclaration& D);
    void RecordSent(formmodel::TFormulData* Form, TEDeklaracje* Binding, const std::string& ref,
                    const std::string& statusTx, const std::string& reply,
                    const std::string& userXml);
    // One form of a several-documents run: false ends the run.
    bool TworzJedenZWielu(bool Send, formmodel::TFormulData* Form, TDeclaration& D,
                          platform::StringList& Remembered, bool& SignatureChosen, bool& AnyBlock,
                          std::vector<std::string>& HandledPacks, bool& Handled);
    void SendSeveral(TEDeklaracje* Binding, const TRunDocuments& Docs, bool AnyBlock,
                     IProgressbarEvent* Progress, int Count);
    // Records one form of a several-documents send; false ends the recording.
    bool RecordSeveral(TEDeklaracje* Binding, formmodel::TFormulData* Form, bool Generated,
                       bool Done, const std::string& ref, const std::string& statusTx,
                       const std::string& title, const std::string& userXml);
    // Reports a form skipped as sent before, once a run; true when it is new to the list.
    bool SkipSentForm(formmodel::TFormulData* Form, int Status, const std::string& Caption);
    static std::string ToSystem(bool test);
    void ReportLogRow(bool Test, const std::string& Ref);
    void ExplainStatus(bool Test, const std::string& Ref);
    bool ChooseSigningMode(formmodel::TFormulData* Form, TDeclaration& D);
    // The authorization data of a form: the host's entries completed from the builder's export
    // values and normalised.
    platform::StringList AuthorizationList(formmodel::TFormulData* Form);
    void AppendAuthorizationData(const platform::StringList& auth, TDeclaration& D);
    TSigningChoice AskSigningMode(formmodel::TFormulData* Form, const platform::StringList& auth,
                                  platform::Currency& Kwota, platform::TDateTime& DataUr);
    // The authorization step of a several-documents run; false when the user cancelled.
    bool SeveralAuthorization(formmodel::TFormulData* Form, TDeclaration& D,
                              platform::StringList& Remembered, bool& SignatureChosen);
    void RecordPackageFollowers(formmodel::TFormulData* Main);

    SendRunPerson& FPerson;
    std::unique_ptr<formmodel::TDataXSDXML> FDataXSDXML;
    int FFormulIndexInPack = -1;
    std::unique_ptr<TFormulInPackList> FFormulInPackList;
    const TFormulEntries* FFormulDataList = nullptr;
    std::vector<formmodel::TFormulData*> FListaPominietych;
    std::array<std::unique_ptr<TEDeklaracje>, 2> FEDeklaracje;
    bool FRunTest = false;
    bool FBylaTransmisja = false;
    bool FKoniecznyZapisDanych = false;
    bool FBylaPoprawnaWysylkaLubSprawdzanieStatusu = false;
    formmodel::TFormulData* FCurrentForm = nullptr;
};

}  // namespace qo::library
