#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formmodel/builder/declaration_builder.h"
#include "formmodel/formset/formul_data.h"
#include "formmodel/preview/xml_to_html.h"
#include "include/QendroOrvikLib.h"
#include "library/com_ptr.h"
#include "library/edeklaracje.h"
#include "library/send_log.h"
#include "library/send_run.h"
#include "library/to_save.h"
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

namespace qo::lib {
class TForm_HTML;
class TOrvikHTLabel;
}  // namespace qo::lib

namespace qo::library {

// The names of the form definitions at hand: "*.digx" files in the host program's folder and its
// "DigX" folder, and the library's "_DIGX" resources as ".DIGX" names; sorted, each name once.
std::vector<std::string> ListDefinitionFiles(const std::filesystem::path& HostDir,
                                             const std::vector<std::string>& ResourceNames);

// The send window: the forms of the run as a tree, the send log of the selected form in a grid,
// the dialogs the run and its builder ask for, the host's callbacks and the queue of save
// notices. The create and send run itself is a SendRun the window holds and answers.
class TSelectFormulToSend_Form : public platform::ui::Window, private SendRunPerson {
    std::unique_ptr<SendRun> FRun;

public:
    TSelectFormulToSend_Form();
    ~TSelectFormulToSend_Form() override;

    SendRun& Run() { return *FRun; }

    // The forms of the run; setting it fills the tree.
    void SetFormulList(const TFormulEntries& Value);
    const TFormulEntries& FormulList() const { return FFormulList; }

    bool BylaTransmisja() const { return FRun->BylaTransmisja(); }
    // Every create or send call starts with nothing transmitted.
    void ResetBylaTransmisja() { FRun->SetBylaTransmisja(false); }
    bool KoniecznyZapisDanych() const { return FRun->KoniecznyZapisDanych(); }
    bool TestMode() const;
    void SetTestMode(bool Value);
    formmodel::TDataXSDXML& DataXSDXML() { return FRun->DataXSDXML(); }

    bool AddDigX(const std::string& Name, const std::string& Data);
    int GetCzyBezPodpisu(formmodel::TFormulData* Form, std::string& Caption, bool Flag);
    bool SetUPOPrint(IQendroOrvikLibUPOPrint* Value);
    bool SetGetKwotaPop(IQendroOrvikLibGetKwotaPop* Value);
    bool SetOnSaveData(IQendroOrvikLibOnSaveData* Value);

    // Shows the window modally for a whole run of the person's own.
    platform::ui::ModalResult ShowModalRun();

    // The design's operations of the run, each taken with the window's test mode.
    bool TestWarunkowPoczatkowych();
    bool OdczytajStatus(TEDeklaracje* binding, const std::string& ref, int& status,
                        std::string& statusTx, std::string& errors);
    void b_GetStatusClick();
    TEDeklaracje* DajEDeklaracje(bool test);
    // The form selected in the tree, or every main form of the tree.
    void TworzXML(bool Send, bool Silent);
    void TworzXMLe(bool Send, bool Silent);
    void TworzXML(bool Send, const TFormulEntries& List, bool Silent,
                  std::vector<std::string>& Result);

    void OdczytajDaneZPolaEDeklaracje(formmodel::TFormulData* Form);
    void ZapiszDaneDoPolaEDeklaracje(formmodel::TFormulData* Form);
    void OdczytajDaneDlaORDZU(formmodel::TFormulData* Form);
    void ZapiszDaneDlaORDZU(formmodel::TFormulData* Form);
    bool CanSendAgain(formmodel::TFormulData* Form, int& Status);
    bool PackagesPossible();

    // The grid's rows as send-log rows.
    std::vector<TLogRow> LogRows() { return FRun->LogRows(); }
    void AppendLogRow(const TLogRow& Row) { FRun->AppendLogRow(Row); }

    void b_WyslijClick(platform::ui::Control* Sender);
    void MenuTimerTimer();
    void TimerOnSaveTimer();
    void UpdateButtons();
    void ShowDetailReport();
    void DeleteRow();
    void FormResize();

    // The receipt commands; the receipt button runs with FromButton, the open-page items without.
    void b_UPOPrintClick(bool FromButton);
    void WydrukWlasnyUPO_menuClick();
    void KopiujDoSchowka_menuClick();
    bool CheckRowForReceipt();
    // The views of the XML.
    void mXMLViewClick();
    void PokazDaneWFormularzach_menuClick();
    void PokazDane_menuClick();
    void ShowXMLPreview(const std::string& XML);
    void PreviewFinished(const std::string& _OutHtml, const std::string& ErrMsg, int ErrCount);
    void PreviewClosed();
    // The other commands of the menus.
    void menu_PomocClick();
    void Oprogramie1Click();
    void Historiaaktualizacjipobranienajnowszejwersjimoduu1Click();
    void l_InfoUPLHyperLinkClick(const std::string& Link);
    void menu_ObsugiwaneModulyClick();

    lib::TForm_HTML* HTMLForm() const { return FHTMLForm.get(); }
    const std::string& LastHTML() const { return FLastHTML; }
    // The service's public site named by the copy-only box, and the product's update page.
    std::string FPublicSiteAddress = "https://e-deklaracje.mf.gov.pl/";
    std::string FUpdatePageAddress = "https://www.orvik.pl/";
    // The name of the help document, looked up beside the library and the host program.
    std::string FHelpDocument = "Instrukcja Qendrary.pdf";

    // The state the exports set and read; the run's own settings under the design's names.
    bool& FShowRaport;
    bool& FUseAuthenticationData;
    std::string& FExtAuthenticationData;
    bool FCzyszczenie = false;
    bool& StatusTest;
    bool& TrybSeryjny;
    TSaveDataEvent& OnSaveData;
    TLoadDataEvent& OnLoadData;
    std::function<void()> OnDataChanged;
    TGetTerminRozliczeniaEvent OnGetTerminRozliczenia;
    TCzyToJestKorektaZeznaniaEvent OnCzyToJestKorektaZaznania;
    TGetSposobOpodatkowaniaEvent& OnGetSposobOpodatkowania;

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
    lib::TOrvikHTLabel& l_InfoUPL;
    // The send log of the selected form, which the grid shows.
    platform::DataSet& Data;

private:
    // What the run asks of the person.
    platform::ui::MsgResult Box(const std::string& Text, const std::string& Caption,
                                unsigned Flags) override;
    TSigningChoice ChooseSigningMode(const std::string& DaneAutoryzujace, const std::string& Opis,
                                     bool WspolneZeznanie, platform::Currency& Kwota,
                                     platform::TDateTime& DataUr) override;
    void GenerateStarted(bool isLocal) override;
    void GenerateFinished(bool isLocal) override;
    void GenerateStopping() override;
    void AddRaportLine(const std::string& tx) override;
    void LogChanged() override;
    void LogStored(const std::string& ID, const std::string& Log) override;
    void ShowSelectedLog() override;
    platform::ui::Window* Owner() override { return this; }

    void BuildControls();
    void BuildMenus();
    // The menu opened by an arrow button at the button's top right corner.
    void PopupAtTopRight(platform::ui::PopupMenu& Menu, platform::ui::Control& Button);
    // The current log row, when there is one.
    std::optional<TLogRow> CurrentRow();
    bool TestRowRefused(const TLogRow& Row);
    void WireBuilder();
    void SelectNode(platform::ui::TreeNode* Node);
    formmodel::TFormulData* SelectedForm() const;
    void UpdateMenus();
    void SetControlsEnabled(bool e);
    // The run takes the window's test mode.
    SendRun& RunInTestMode();
    // The send button's choice between one form and all; false when it stops there.
    bool ResolveSender(std::string& sender);
    // The question on the last filing day; false when the person says no.
    bool DeadlineAccepted();
    int MainFormCount() const;
    void SetBezPakietowZbiorczych(bool Value);

    TFormulEntries FFormulList;
    bool StanEnabled = true;
    bool FTrwaUpdateMenu = false;
    std::uint8_t FCzySaPakietyZbiorcze = 0;
    std::unique_ptr<TToSave> FToSave;
    std::unique_ptr<lib::TForm_HTML> FHTMLForm;
    std::string FLastHTML;
    std::unique_ptr<formmodel::TXMLToHTML> FXMLToHTML;
    std::string FMemCaption;
    ComPtr<IQendroOrvikLibUPOPrint> FUPOPrint;
    ComPtr<IQendroOrvikLibGetKwotaPop> FGetKwotaPop;
    ComPtr<IQendroOrvikLibOnSaveData> FOnSaveDataExt;
    bool FMemoModified = false;
    // The control or menu item whose action runs the send button's code.
    std::string FSendSender;
};

}  // namespace qo::library
