#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formmodel/builder/declaration_builder.h"
#include "formmodel/formset/formul_data.h"
#include "include/QendroOrvikLib.h"
#include "library/com_ptr.h"
#include "library/edeklaracje.h"
#include "library/formul_in_pack_list.h"
#include "library/send_log.h"
#include "platform/currency.h"
#include "platform/data_set.h"
#include "platform/date_time.h"
#include "platform/ui/control.h"
#include "platform/ui/grid.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/timer.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window.h"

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
// What the signing-mode dialog was closed with.
enum class TSigningChoice { Cancelled, Signature, Authorization };
inline constexpr int so_wspolneMalzonkow = 2;

// The send window: the forms of the run as a tree, the send log of the selected form in a grid,
// the declaration builder and its dialogs, one engine binding per gateway kind, the host's
// callbacks and the queue of save notices.
class TSelectFormulToSend_Form : public platform::ui::Window {
public:
    TSelectFormulToSend_Form();
    ~TSelectFormulToSend_Form() override;

    // The forms of the run; setting it fills the tree.
    void SetFormulList(const TFormulEntries& Value);
    const TFormulEntries& FormulList() const { return FFormulList; }

    bool BylaTransmisja() const { return FBylaTransmisja; }
    // Every create or send call starts with nothing transmitted.
    void ResetBylaTransmisja() { FBylaTransmisja = false; }
    bool KoniecznyZapisDanych() const { return FKoniecznyZapisDanych; }
    bool TestMode() const;
    void SetTestMode(bool Value);
    formmodel::TDataXSDXML& DataXSDXML() { return *FDataXSDXML; }

    bool AddDigX(const std::string& Name, const std::string& Data);
    int GetCzyBezPodpisu(formmodel::TFormulData* Form, std::string& Caption, bool Flag);
    bool SetUPOPrint(IQendroOrvikLibUPOPrint* Value);
    bool SetGetKwotaPop(IQendroOrvikLibGetKwotaPop* Value);
    bool SetOnSaveData(IQendroOrvikLibOnSaveData* Value);

    // Shows the window modally for a whole run of the person's own.
    platform::ui::ModalResult ShowModalRun();

    bool TestWarunkowPoczatkowych();
    // Reads a document's status through the binding, records it in the log of the current form
    // and explains it; true when the engine gave a status.
    bool OdczytajStatus(TEDeklaracje* binding, const std::string& ref, int& status,
                        std::string& statusTx, std::string& errors);
    void b_GetStatusClick();
    // The builder's question for the next form of a package.
    formmodel::TGetNextFormResult GetNextFormInPack(formmodel::TDataXSDXML* DataXSDXML,
                                                    formmodel::TFormulData*& Form);
    TEDeklaracje* DajEDeklaracje(bool test);
    // One form: its declaration XML (empty when none was made).
    std::string TworzXML(bool Send, formmodel::TFormulData* Form, bool Silent);
    // The forms of the list, one XML text per form handled.
    void TworzXML(bool Send, const TFormulEntries& List, bool Silent,
                  std::vector<std::string>& Result);
    // Every form of the list, each separately; one text per declaration with its form.
    void TworzXMLe(bool Send, const TFormulEntries& List,
                   std::vector<std::pair<formmodel::TFormulData*, std::string>>& Result,
                   IProgressbarEvent* Progress, bool Silent);

    void OdczytajDaneZPolaEDeklaracje(formmodel::TFormulData* Form);
    void ZapiszDaneDoPolaEDeklaracje(formmodel::TFormulData* Form);
    void OdczytajDaneDlaORDZU(formmodel::TFormulData* Form);
    void ZapiszDaneDlaORDZU(formmodel::TFormulData* Form);
    bool CanSendAgain(formmodel::TFormulData* Form, int& Status);
    bool PackagesPossible();

    // The grid's rows as send-log rows.
    std::vector<TLogRow> LogRows();
    void AppendLogRow(const TLogRow& Row);

    void b_WyslijClick(platform::ui::Control* Sender);
    void MenuTimerTimer();
    void TimerOnSaveTimer();
    void UpdateButtons();
    void ShowDetailReport();
    void DeleteRow();

    // The state the exports set and read.
    bool FShowRaport = true;
    bool FUseAuthenticationData = true;
    std::string FExtAuthenticationData;
    bool FCzyszczenie = false;
    bool StatusTest = false;
    bool TrybSeryjny = false;
    TSaveDataEvent OnSaveData;
    TLoadDataEvent OnLoadData;
    std::function<void()> OnDataChanged;
    TGetTerminRozliczeniaEvent OnGetTerminRozliczenia;
    TCzyToJestKorektaZeznaniaEvent OnCzyToJestKorektaZaznania;
    TGetSposobOpodatkowaniaEvent OnGetSposobOpodatkowania;

    // Controls by the names the window's layout gives them.
    platform::ui::TreeView& ListBox1;
    platform::ui::DataGrid& DBGrid1;
    platform::ui::Button& b_Wyslij;
    platform::ui::Button& b_WyslijMenu;
    platform::ui::CheckBox& c_BramkaTestowa;
    platform::ui::Label& Label10;
    platform::ui::Button& b_WiecejInfo;
    platform::ui::Button& b_GetStatus;
    platform::ui::Button& b_UPOPrint;
    platform::ui::Button& b_UPOPrint_menu;
    platform::ui::Button& b_usun;
    platform::ui::Button& b_Close;
    platform::ui::Panel& Panel2;
    platform::ui::Panel& Panel4;
    platform::ui::Memo& e_uzasadnienieKorekty;
    platform::ui::Timer& MenuTimer;
    platform::ui::Timer& TimerOnSave;
    platform::ui::PopupMenu& PopupMenu1;
    platform::ui::PopupMenu& menuUPO;
    platform::ui::MainMenu& MainMenu1;
    platform::DataSet Data;

private:
    struct TSaveNotice {
        std::string ID;
        std::string Data;
    };

    void BuildControls();
    void WireBuilder();
    void SelectNode(platform::ui::TreeNode* Node);
    formmodel::TFormulData* SelectedForm() const;
    void SetCurrentForm(formmodel::TFormulData* Form);
    void UpdateMenus();
    void SetControlsEnabled(bool e);
    void GenerateStarted(bool isLocal);
    void GenerateFinished(bool isLocal);
    std::string SendModeCaption() const;
    void AddRaportLine(const std::string& tx);
    // Keeps a generated declaration (without its first line) and reports the builder's notes.
    void TakeGeneratedXML(const std::string& xml, std::string userXml,
                          platform::StringList& XMLList, platform::StringList& UserXMLList);
    void ReportXMLErrors(bool Send, formmodel::TFormulData* Form);
    void ReportLogRow(bool Test, const std::string& Ref);
    void ExplainStatus(bool Test, const std::string& Ref);
    void AddReportHeader();
    bool ChooseSigningMode(formmodel::TFormulData* Form, platform::StringList& XMLList,
                           platform::StringList& UserXMLList, platform::StringList& BlockList);
    // The authorization data of a form: the host's entries completed from the builder's export
    // values and normalised.
    platform::StringList AuthorizationList(formmodel::TFormulData* Form);
    static void SetAuthValue(platform::StringList& auth, const char* name, const std::string& v);
    void AppendAuthorizationData(const platform::StringList& auth, platform::StringList& XMLList,
                                 platform::StringList& UserXMLList,
                                 platform::StringList& BlockList);
    // The authorization step of a several-documents run; false when the user cancelled.
    bool SeveralAuthorization(formmodel::TFormulData* Form, platform::StringList& XMLList,
                              platform::StringList& UserXMLList, platform::StringList& BlockList,
                              platform::StringList& Remembered, bool& SignatureChosen);
    void RecordPackageFollowers(formmodel::TFormulData* Main);
    TSigningChoice AskSigningMode(formmodel::TFormulData* Form, const platform::StringList& auth,
                                  platform::Currency& Kwota, platform::TDateTime& DataUr);
    platform::ui::MsgResult Box(const std::string& Text, const std::string& Caption,
                                unsigned Flags);
    bool MemoModified() const { return FMemoModified; }
    int MainFormCount() const;
    void SetBezPakietowZbiorczych(bool Value);

    TFormulEntries FFormulList;
    int FFormulIndexInPack = -1;
    std::unique_ptr<formmodel::TDataXSDXML> FDataXSDXML;
    int RecNo = 0;
    bool FBylaTransmisja = false;
    bool ToJestKorektaZeznania = false;
    bool StanEnabled = true;
    std::array<std::unique_ptr<TEDeklaracje>, 2> FEDeklaracje;
    bool FKoniecznyZapisDanych = false;
    bool FTrwaUpdateMenu = false;
    std::uint8_t FCzySaPakietyZbiorcze = 0;
    std::vector<formmodel::TFormulData*> FListaPominietych;
    const TFormulEntries* FFormulDataList = nullptr;
    std::unique_ptr<TFormulInPackList> FFormulInPackList;
    std::vector<TSaveNotice> FToSave;
    std::string FMemCaption;
    ComPtr<IQendroOrvikLibUPOPrint> FUPOPrint;
    ComPtr<IQendroOrvikLibGetKwotaPop> FGetKwotaPop;
    ComPtr<IQendroOrvikLibOnSaveData> FOnSaveDataExt;
    bool FBylaPoprawnaWysylkaLubSprawdzanieStatusu = false;
    bool FMemoModified = false;
    formmodel::TFormulData* FCurrentForm = nullptr;
    // The control or menu item whose action runs the send button's code.
    std::string FSendSender;
};

}  // namespace qo::library
