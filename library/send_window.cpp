/*
 * Shows the window in which the user picks tax forms, sends them and follows their send logs. The
 * window holds the controls and the choices, while a SendRun it owns does the generating, sending
 * and status reading and calls back for boxes, report lines and busy state. Both share the log in
 * Data: selecting a form loads its log there, and the grid and the buttons follow it. A click on
 * send resolves which command is meant, checks the conditions, builds a form list and passes it to
 * the run. Two timers defer work: one brings the menus in line with the buttons, the other hands
 * stored logs to the outside receiver.
 */
#include "library/send_window.h"

#include <algorithm>
#include <filesystem>

#include "lib/report.h"
#include "lib/text_utils.h"
#include "lib/universal_list_box.h"
#include "library/bstr.h"
#include "library/edit_memo_form.h"
#include "library/edit_podpis_form.h"
#include "library/window_layouts.h"
#include "platform/clock.h"
#include "platform/data_fields.h"
#include "platform/ui/app.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"

namespace qo::library {
namespace {

using formmodel::TFormulData;
namespace ui = platform::ui;

constexpr ui::Color kClHighlight = 0xFF00000D;
constexpr ui::Color kClHighlightText = 0xFF00000E;

}  // namespace

// FRun has to exist before the members that refer into it are bound. They are views of the run's
// own settings, so setting StatusTest or OnSaveData on the window changes the run directly.
TSelectFormulToSend_Form::TSelectFormulToSend_Form()
    : Window("TSelectFormulToSend_Form"),
      FRun(std::make_unique<SendRun>(static_cast<SendRunPerson&>(*this))),
      FShowRaport(FRun->FShowRaport),
      FUseAuthenticationData(FRun->FUseAuthenticationData),
      FExtAuthenticationData(FRun->FExtAuthenticationData),
      StatusTest(FRun->StatusTest),
      TrybSeryjny(FRun->TrybSeryjny),
      OnSaveData(FRun->OnSaveData),
      OnLoadData(FRun->OnLoadData),
      OnGetSposobOpodatkowania(FRun->OnGetSposobOpodatkowania),
      ListBox1(Add<ui::TreeView>("ListBox1")),
      DBGrid1(Add<ui::DataGrid>("DBGrid1")),
      b_Wyslij(Add<ui::Button>("b_Wyslij")),
      b_WyslijMenu(Add<ui::Button>("b_WyslijMenu")),
      c_BramkaTestowa(Add<ui::CheckBox>("c_BramkaTestowa")),
      Label10(Add<ui::Label>("Label10")),
      b_WiecejInfo(Add<ui::Button>("b_WiecejInfo")),
      b_GetStatus(Add<ui::Button>("b_GetStatus")),
      b_UPOPrint(Add<ui::Button>("b_UPOPrint")),
      b_UPOPrint_menu(Add<ui::Button>("b_UPOPrint_menu")),
      b_usun(Add<ui::Button>("b_usun")),
      b_Close(Add<ui::Button>("b_Close")),
      Panel2(Add<ui::Panel>("Panel2")),
      Panel4(Add<ui::Panel>("Panel4")),
      e_uzasadnienieKorekty(Add<ui::Memo>("e_uzasadnienieKorekty", &Panel4)),
      MenuTimer(Add<ui::Timer>("MenuTimer", nullptr, 1)),
      TimerOnSave(Add<ui::Timer>("TimerOnSave", nullptr, 10)),
      PopupMenu1(Add<ui::PopupMenu>("PopupMenu1")),
      menuUPO(Add<ui::PopupMenu>("menuUPO")),
      MainMenu1(Add<ui::MainMenu>("MainMenu1")),
      Data(FRun->Data) {
    // The controls and their handlers come first, then the builder's callbacks. The menu timer
    // starts last, when the items it updates exist.
    BuildControls();
    WireBuilder();
    StanEnabled = true;
    MenuTimer.SetEnabled(true);
}

// Logs still waiting for the timer are handed over now, as the timer will not fire again. The grid
// is detached because the data set it shows lives in the run.
TSelectFormulToSend_Form::~TSelectFormulToSend_Form() {
    if (TimerOnSave.Enabled()) TimerOnSaveTimer();
    DBGrid1.SetDataSet(nullptr);
}

void TSelectFormulToSend_Form::BuildControls() {
    caption = "Wysyłanie zeznania do systemu e-Deklaracje";
    client_width = 790;
    client_height = 470;
    min_width = 772;
    min_height = 508;
    position = ui::Position::OwnerFormCenter;

    Add<ui::Label>("Label1").caption = "Lista dokumentów:";
    ListBox1.row_select = true;
    ListBox1.hide_selection = false;
    ListBox1.read_only = true;
    Panel4.visible = false;
    Add<ui::Label>("l_InfoUPL", &Panel4).visible = false;
    Add<ui::Label>("p_UzasadnienieKorekty", &Panel4).caption =
        "  Wyjaśnienie przyczyny korekty deklaracji:";
    b_Wyslij.caption = "&Wyślij >>";
    c_BramkaTestowa.caption = "Tryb testowy - przetestowanie tworzenia danych i jakości wysyłki.";
    Add<ui::Label>("Label9").caption =
        "Wysyła dane tylko na \"bramkę\" testową systemu e-Deklaracje.";
    Label10.caption = "Dane wysłane w trybie testowym nie będą uznane za złożone !";
    Add<ui::Label>("Label4").caption = "Informacje o wysłanych &danych:";
    Add<ui::Label>("Label2").caption = "Wysyła wybrane zeznanie";
    Add<ui::Label>("Label3").caption = "Ponownie odbierze status wysłanych danych";
    Add<ui::Label>("Label7").caption = "Otwiera oficjalny dokument Urzędowego";
    Add<ui::Label>("Label11").caption = "Potwierdzenia Odbioru";
    Add<ui::Label>("Label8").caption = "(potrzebny Acrobat Reader)";
    b_WiecejInfo.caption = "Więcej &informacji >>";
    b_GetStatus.caption = "Ponownie sprawdź &status >>";
    b_GetStatus.on_click = [this](ui::Button&) { b_GetStatusClick(); };
    b_UPOPrint.caption = "Wydrukuj \"&UPO\"";
    b_usun.caption = "U&suń";
    b_Close.caption = "Zamknij";
    b_Close.cancel_button = true;
    // Both timers stay off while the window is built. The constructor starts the menu timer, and
    // LogStored starts the saving timer when there is something to save.
    MenuTimer.SetEnabled(false);
    TimerOnSave.SetEnabled(false);
    PlaceSendWindowControls(*this);

    DBGrid1.SetDataSet(&Data);
    DBGrid1.read_only = true;
    DBGrid1.word_wrap = true;
    DBGrid1.columns = {{"TEST", "Stan", 9, true},
                       {"DataCzas", "Czas wysłania", 17, true},
                       {"Identyfikator", "Identyfikator", 41, true},
                       {"StatusNo", "Status", 8, true},
                       {"StatusTx", "Opis statusu", 45, true}};
    DBGrid1.on_get_cell_style = [this](ui::DataGrid& grid, int col, int row, ui::CellStyle& style) {
        // Grid rows count from 0 and records from 1, so row 0 is record 1. The same shift is used
        // for WithRecord.
        const bool current = row + 1 == Data.RecNo();
        style.color = current ? kClHighlight : ui::kClWindow;
        style.font_color = current ? kClHighlightText : ui::kClWindowText;
        if (grid.ShownColumns()[col].field_name != "TEST") return;
        // The state column keeps the plain background even in the current row, so its red or green
        // text is not drawn on the highlight colour.
        if (current) style.color = ui::kClWindow;
        Data.WithRecord(row + 1, [&] {
            // The test flag is checked first: a test row with status 200 is shown in red, never in
            // the green of a real acceptance.
            if (Data.FieldByName("TEST").AsBoolean()) {
                style.bold = true;
                style.font_color = ui::kClRed;
            } else if (Data.FieldByName("StatusNo").AsInteger() == 200) {
                style.bold = true;
                style.font_color = ui::kClGreen;
            } else if (!Data.FieldByName("StatusNo").IsNull()) {
                style.font_color = ui::kClRed;
            }
        });
    };
    // Changes only what is displayed. A reference starting with a question mark appears as a
    // prompt to check the status, while the stored value stays as it is.
    DBGrid1.on_get_cell_text = [this](ui::DataGrid& grid, int col, int row, std::string& text) {
        const std::string field = grid.ShownColumns()[col].field_name;
        Data.WithRecord(row + 1, [&] {
            if (field == "TEST") {
                const platform::Field& status = Data.FieldByName("StatusNo");
                if (Data.FieldByName("TEST").AsBoolean())
                    text = "TEST";
                else if (!status.IsNull() && status.AsInteger() == 200)
                    text = "WYSŁANE";
                else if (!status.IsNull())
                    text = "   ?";
                else
                    text.clear();
            } else if (field == "Identyfikator" && !text.empty() && text[0] == '?') {
                text = "sprawdź status";
            }
        });
    };

    auto& send = PopupMenu1.Items();
    send.Add("m_Send", "Wyślij wybrany dokument").radio_item = true;
    send.Add("m_SendAllZ", "Wyślij wszystkie w pakietach zbiorczych").radio_item = true;
    send.Add("m_SendAllNoZ", "Wyślij wszystkie osobno").radio_item = true;
    auto& menu = MainMenu1.Items();
    menu.Add("menu_Wylij", "Wyślij");
    menu.Add("menu_WyslijWszystkieZ", "Wyślij wszystkie w pakietach zbiorczych");
    menu.Add("menu_WyslijWszystkieNoZ", "Wyślij wszystkie osobno");
    menu.Add("menu_TylkopokadaneXML", "Tylko pokaż dane XML");
    menu.Add("menu_TrybTestowy", "Tryb testowy");
    menu.Add("menu_PokaWiecej", "Pokaż więcej informacji");
    menu.Add("menu_SprawdzStatus", "Sprawdź status").on_click = [this](ui::MenuItem&) {
        b_GetStatusClick();
    };
    menu.Add("menu_KopiujDoSchowka", "Kopiuj do schowka");
    menu.Add("menu_OtworzUPO", "Otwórz UPO");
    menu.Add("menu_WydrukWlasnyUPO", "Wydruk własny UPO");
    menu.Add("menu_Usun", "Usuń");
    menuUPO.Items().Add("WydrukWlasnyUPO_menu", "Wydruk własny UPO");

    PopupMenu1.Find("m_Send")->on_click = [this](ui::MenuItem& m) {
        m.SetChecked(true);
        // The menu handlers pass no control to b_WyslijClick, so this name is how it learns which
        // command was chosen. It has to be set before the call.
        FSendSender = "m_Send";
        b_WyslijClick(nullptr);
    };
    PopupMenu1.Find("m_SendAllZ")->on_click = [this](ui::MenuItem& m) {
        m.SetChecked(true);
        FSendSender = "m_SendAllZ";
        b_WyslijClick(nullptr);
    };
    PopupMenu1.Find("m_SendAllNoZ")->on_click = [this](ui::MenuItem& m) {
        m.SetChecked(true);
        FSendSender = "m_SendAllNoZ";
        b_WyslijClick(nullptr);
    };
    MainMenu1.Find("menu_Wylij")->on_click = [this](ui::MenuItem&) {
        FSendSender = "menu_Wylij";
        b_WyslijClick(nullptr);
    };
    MainMenu1.Find("menu_WyslijWszystkieZ")->on_click = [this](ui::MenuItem&) {
        FSendSender = "menu_WyslijWszystkieZ";
        b_WyslijClick(nullptr);
    };
    MainMenu1.Find("menu_TylkopokadaneXML")->on_click = [this](ui::MenuItem&) {
        // The command is ignored while a document is being created, because the builder is shared
        // with that run.
        if (FRun->DataXSDXML().IsCreationXML()) return;
        std::vector<std::string> result;
        TFormulEntries list;
        if (TFormulData* form = SelectedForm()) list.push_back({form->UserShortCaption(), form});
        if (!list.empty()) TworzXML(false, list, false, result);
    };
    MainMenu1.Find("menu_TrybTestowy")->on_click = [this](ui::MenuItem& m) {
        // The click goes through the check box so that its own handler runs too; the menu mark is
        // then copied from the result.
        c_BramkaTestowa.Click();
        m.SetChecked(c_BramkaTestowa.Checked());
    };
    MainMenu1.Find("menu_PokaWiecej")->on_click = [this](ui::MenuItem&) { ShowDetailReport(); };
    MainMenu1.Find("menu_Usun")->on_click = [this](ui::MenuItem&) { DeleteRow(); };

    b_Wyslij.on_click = [this](ui::Button&) {
        FSendSender = "b_Wyslij";
        b_WyslijClick(&b_Wyslij);
    };
    b_WyslijMenu.on_click = [this](ui::Button&) { PopupMenu1.Popup({}); };
    b_WiecejInfo.on_click = [this](ui::Button&) { ShowDetailReport(); };
    b_usun.on_click = [this](ui::Button&) { DeleteRow(); };
    b_Close.on_click = [this](ui::Button&) {
        // Closing is refused while StopGeneration answers true, since a run is still using the
        // window.
        if (!FRun->StopGeneration()) Close();
    };
    c_BramkaTestowa.on_click = [this](ui::CheckBox& box) {
        Label10.font_color = box.Checked() ? ui::kClRed : ui::kClWindowText;
        Label10.bold = box.Checked();
        MenuTimer.SetEnabled(true);
    };
    e_uzasadnienieKorekty.on_change = [this](ui::Edit&) { FMemoModified = true; };
    MenuTimer.on_timer = [this](ui::Timer&) { MenuTimerTimer(); };
    TimerOnSave.on_timer = [this](ui::Timer&) { TimerOnSaveTimer(); };

    ListBox1.on_change = [this](ui::TreeView&, ui::TreeNode* node) { SelectNode(node); };
    ListBox1.on_dbl_click = [this](ui::TreeView&) {
        // A double click sends only while the status button is disabled, which is the case for a
        // form without log rows. For a form that has a log it does nothing, so a document is not
        // sent again by accident.
        if (!b_GetStatus.enabled) b_Wyslij.Click();
    };
    on_close_query = [this](ui::Window&, bool&) {
        if (OnDataChanged) OnDataChanged();
    };
    on_close = [this](ui::Window&, ui::CloseAction&) {
        // Pending logs are handed over at closing instead of waiting for the timer.
        if (TimerOnSave.Enabled()) TimerOnSaveTimer();
        if (TFormulData* form = SelectedForm()) {
            ZapiszDaneDlaORDZU(form);
            lib::ClearRaport();
        }
    };
}

// Connects the builder's questions to dialogs owned by this window. The callbacks capture the
// window, so the builder must not call them once the window is gone.
void TSelectFormulToSend_Form::WireBuilder() {
    formmodel::TDataXSDXML& b = FRun->DataXSDXML();
    b.OnAddRaport = [this](formmodel::TDataXSDXML*, const std::string& tx) { AddRaportLine(tx); };
    b.OnListboxSelectItem = [this](formmodel::TDataXSDXML*, const std::string& Caption,
                                   const std::string& FindText, const platform::StringList& Lista,
                                   std::uint8_t ATypListy, std::string& SelectedText,
                                   int DefaultIndex) {
        // Cleared first, so that a cancelled list cannot leave an earlier choice behind.
        SelectedText.clear();
        return lib::ShowUniversalListBox(static_cast<ui::Window*>(this), Caption, FindText, &Lista,
                                         ATypListy, SelectedText, DefaultIndex);
    };
    b.OnInputBox = [](formmodel::TDataXSDXML*, const std::string& Caption,
                      const std::string& EditLabel, const std::string& EditDefault) {
        return ui::InputBox(Caption, EditLabel, EditDefault);
    };
    b.OnMessageBox = [this](formmodel::TDataXSDXML*, const std::string& Text,
                            const std::string& Caption, formmodel::TMessageBoxType Type,
                            formmodel::TMessageBoxButtons Buttons) {
        unsigned flags = Type == formmodel::mbb_Error ? ui::kMbIconError : ui::kMbIconInformation;
        switch (Buttons) {
            case formmodel::mbb_OK:
                flags |= ui::kMbOk;
                break;
            case formmodel::mbb_YesNo:
                flags |= ui::kMbYesNo;
                break;
            case formmodel::mbb_YesNoCancel:
                flags |= ui::kMbYesNoCancel;
                break;
            case formmodel::mbb_OKCancel:
                flags |= ui::kMbOkCancel;
                break;
        }
        switch (ui::MessageBox(Text, Caption, flags, this)) {
            case ui::MsgResult::OK:
                return formmodel::mbr_OK;
            case ui::MsgResult::Yes:
                return formmodel::mbr_Yes;
            case ui::MsgResult::No:
                return formmodel::mbr_No;
            // A box closed in some other way than OK, Yes or No counts as cancelled.
            default:
                return formmodel::mbr_Cancel;
        }
    };
    b.OnProcessMessages = [](formmodel::TDataXSDXML*) { ui::App().ProcessMessages(); };
    b.OnEditMemo = [this](formmodel::TDataXSDXML*, const std::string& Caption, std::string& Lines) {
        return TEditMemo_Form::Edit(this, Caption, Lines);
    };
    b.OnSelectFile = [this](formmodel::TDataXSDXML*, const std::string& ACaption,
                            const std::string& AFileName, const std::string& AFilter,
                            int AFilterIndex) {
        ui::FileDialog dialog;
        dialog.title = "Wybierz plik załącznika " + ACaption;
        dialog.path_must_exist = true;
        dialog.file_must_exist = true;
        const std::filesystem::path given(AFileName);
        std::error_code ec;
        // The folder is preset only if it exists; the error code overload keeps a bad path from
        // throwing. For C:/docs/a.pdf the dialog starts in C:/docs with a.pdf as the file name.
        if (!given.parent_path().empty() && std::filesystem::is_directory(given.parent_path(), ec))
            dialog.initial_dir = given.parent_path().string();
        dialog.file_name = given.filename().string();
        if (!AFilter.empty()) dialog.filter = AFilter;
        // A negative index means that no filter was chosen and leaves the dialog's default.
        if (AFilterIndex >= 0) dialog.filter_index = AFilterIndex;
        dialog.owner = this;
        // An empty string tells the builder that no file was selected.
        return dialog.Execute() ? dialog.file_name : std::string();
    };
}

// ---- forms, tree and selection ----

void TSelectFormulToSend_Form::SetFormulList(const TFormulEntries& Value) {
    FFormulList = Value;
    ListBox1.Clear();
    // The tree is empty at this point, so no form may stay current in the run.
    FRun->SetCurrentForm(nullptr);
    int roots = 0;
    // Main forms are added in a first pass, so each child can find its parent in the second,
    // whatever the order of the list.
    for (const TFormulEntry& e : FFormulList) {
        if (!e.Form->MDID().empty()) continue;
        ListBox1.Add(nullptr, e.Form->UserShortCaption(), reinterpret_cast<std::intptr_t>(e.Form));
        ++roots;
    }
    for (const TFormulEntry& e : FFormulList) {
        if (e.Form->MDID().empty()) continue;
        ui::TreeNode* parent = nullptr;
        for (ui::TreeNode* node : ListBox1.AllNodes()) {
            if (reinterpret_cast<TFormulData*>(node->data)->ID() == e.Form->MDID()) {
                parent = node;
                break;
            }
        }
        ListBox1.Add(parent, e.Form->UserShortCaption(), reinterpret_cast<std::intptr_t>(e.Form));
        // A child whose parent is not in the list lands at the top level and counts as a root,
        // which prevents the automatic selection below when other roots exist.
        if (!parent) ++roots;
    }
    if (roots == 1) {
        ui::TreeNode* first = ListBox1.NodeAt(0);
        // A lone root is selected for the user only if it is a main form, because SelectNode
        // refuses children.
        if (reinterpret_cast<TFormulData*>(first->data)->MDID().empty()) {
            ListBox1.Select(first);
        }
    }
    if (ListBox1.Count() > 0) ListBox1.NodeAt(0)->Expand(false);
    UpdateButtons();
}

// Makes the chosen main form current in the run and loads its log and correction data. Choosing a
// child form clears the selection, and an empty selection leaves the run without a current form.
void TSelectFormulToSend_Form::SelectNode(ui::TreeNode* Node) {
    TFormulData* form = Node ? reinterpret_cast<TFormulData*>(Node->data) : nullptr;
    if (form && !form->MDID().empty()) {
        // Only main forms can be chosen.
        ListBox1.Select(nullptr);
        return;
    }
    if (!form) {
        FRun->SetCurrentForm(nullptr);
        return;
    }
    FRun->SetCurrentForm(form);
    OdczytajDaneZPolaEDeklaracje(form);
    if (FMemoModified) ZapiszDaneDlaORDZU(form);
    OdczytajDaneDlaORDZU(form);
    MenuTimer.SetEnabled(true);
}

TFormulData* TSelectFormulToSend_Form::SelectedForm() const {
    ui::TreeNode* node = ListBox1.Selected();
    return node ? reinterpret_cast<TFormulData*>(node->data) : nullptr;
}

// Counts top-level nodes without an MDID, so a child that ended up at the top for lack of a parent
// is left out.
int TSelectFormulToSend_Form::MainFormCount() const {
    int n = 0;
    for (const auto& node : ListBox1.TopItems())
        if (reinterpret_cast<TFormulData*>(node->data)->MDID().empty()) ++n;
    return n;
}

// ---- simple properties ----

bool TSelectFormulToSend_Form::TestMode() const { return c_BramkaTestowa.Checked(); }
void TSelectFormulToSend_Form::SetTestMode(bool Value) { c_BramkaTestowa.SetChecked(Value); }

bool TSelectFormulToSend_Form::AddDigX(const std::string& Name, const std::string& Data) {
    return FRun->AddDigX(Name, Data);
}

int TSelectFormulToSend_Form::GetCzyBezPodpisu(TFormulData* Form, std::string& Caption, bool Flag) {
    return FRun->GetCzyBezPodpisu(Form, Caption, Flag);
}

// The menu timer is started because the items for the own UPO printout are visible only while this
// object is set. The result tells whether one is set now.
bool TSelectFormulToSend_Form::SetUPOPrint(IQendroOrvikLibUPOPrint* Value) {
    FUPOPrint = ComPtr<IQendroOrvikLibUPOPrint>(Value);
    MenuTimer.SetEnabled(true);
    return static_cast<bool>(FUPOPrint);
}

bool TSelectFormulToSend_Form::SetGetKwotaPop(IQendroOrvikLibGetKwotaPop* Value) {
    FGetKwotaPop = ComPtr<IQendroOrvikLibGetKwotaPop>(Value);
    MenuTimer.SetEnabled(true);
    return static_cast<bool>(FGetKwotaPop);
}

bool TSelectFormulToSend_Form::SetOnSaveData(IQendroOrvikLibOnSaveData* Value) {
    FOnSaveDataExt = ComPtr<IQendroOrvikLibOnSaveData>(Value);
    return static_cast<bool>(OnSaveData);
}

ui::ModalResult TSelectFormulToSend_Form::ShowModalRun() {
    // The flags of an earlier showing are reset before the modal loop, so they describe only what
    // happens in this one.
    FRun->SetBylaTransmisja(false);
    FRun->ResetKoniecznyZapisDanych();
    lib::ClearRaport();
    return ShowModal();
}

// ---- buttons, menus, busy state ----

void TSelectFormulToSend_Form::UpdateButtons() {
    Label10.font_color = c_BramkaTestowa.Checked() ? ui::kClRed : ui::kClWindowText;
    Label10.bold = c_BramkaTestowa.Checked();
    const bool rows = !Data.IsEmpty();
    b_WiecejInfo.visible = rows;
    // These buttons need both a log row and an idle window: during a run StanEnabled is false and
    // keeps them off even when the log changes.
    b_GetStatus.enabled = StanEnabled && rows;
    b_UPOPrint.enabled = StanEnabled && rows;
    b_usun.enabled = StanEnabled && rows;
    b_UPOPrint_menu.enabled = b_UPOPrint.enabled;
    // The menus copy the button states later, in UpdateMenus, so several changes in a row lead to
    // one update.
    MenuTimer.SetEnabled(true);
}

void TSelectFormulToSend_Form::MenuTimerTimer() {
    MenuTimer.SetEnabled(false);
    // UpdateMenus loads logs and can set off further updates, so a nested call returns at once.
    // The flag is also cleared when an exception passes through; otherwise the menus would never
    // be updated again.
    if (FTrwaUpdateMenu) return;
    FTrwaUpdateMenu = true;
    try {
        UpdateMenus();
    } catch (...) {
        FTrwaUpdateMenu = false;
        throw;
    }
    FTrwaUpdateMenu = false;
}

// Copies the button states to the menus and picks the default send command from the selection, the
// number of main forms and the packages.
void TSelectFormulToSend_Form::UpdateMenus() {
    // Searches the three menus in turn. The last lookup is used without a check, so a name passed
    // in must exist in one of them.
    auto item = [this](const char* name) -> ui::MenuItem& {
        if (ui::MenuItem* m = MainMenu1.Find(name)) return *m;
        if (ui::MenuItem* m = PopupMenu1.Find(name)) return *m;
        return *menuUPO.Find(name);
    };
    item("menu_Wylij").enabled = b_Wyslij.enabled;
    item("menu_TylkopokadaneXML").enabled = b_Wyslij.enabled;
    item("menu_TrybTestowy").enabled = c_BramkaTestowa.enabled;
    item("menu_TrybTestowy").SetChecked(c_BramkaTestowa.Checked());
    item("menu_PokaWiecej").enabled = b_WiecejInfo.visible;
    item("menu_SprawdzStatus").enabled = b_GetStatus.enabled;
    item("menu_KopiujDoSchowka").enabled = b_UPOPrint.enabled;
    item("menu_OtworzUPO").enabled = b_UPOPrint.enabled;
    item("menu_Usun").enabled = b_usun.enabled;

    const int n = MainFormCount();
    const bool p = PackagesPossible();
    const bool s = ListBox1.Selected() != nullptr;
    ui::MenuItem& send = item("m_Send");
    ui::MenuItem& allZ = item("m_SendAllZ");
    ui::MenuItem& allNoZ = item("m_SendAllNoZ");
    // Something selected, or fewer than two main forms, makes sending one the default. With three
    // main forms and no selection it is the package command if packages are possible, else sending
    // all separately.
    if (s || n < 2) send.SetChecked(true);
    allZ.enabled = p;
    if (!s && p) allZ.SetChecked(true);
    allNoZ.enabled = n >= 2;
    if (!s && n > 1 && !p) allNoZ.SetChecked(true);
    item("menu_WyslijWszystkieZ").enabled = allZ.enabled;
    item("menu_WyslijWszystkieNoZ").enabled = allNoZ.enabled;
    item("WydrukWlasnyUPO_menu").visible = static_cast<bool>(FUPOPrint);
    item("menu_WydrukWlasnyUPO").visible = static_cast<bool>(FUPOPrint);
}

// Packages are possible once two forms that may still be sent share a pack identifier. The search
// reads the logs of many forms, so its answer is cached.
bool TSelectFormulToSend_Form::PackagesPossible() {
    if (ListBox1.Count() == 0) return false;
    // 0 means not yet determined, 1 no and 2 yes.
    if (FCzySaPakietyZbiorcze != 0) return FCzySaPakietyZbiorcze == 2;
    bool possible = false;
    std::vector<std::string> seen;
    for (ui::TreeNode* node : ListBox1.AllNodes()) {
        TFormulData* form = reinterpret_cast<TFormulData*>(node->data);
        const std::string pack = form->PackID();
        if (pack.empty()) continue;
        int status = 0;
        if (!CanSendAgain(form, status)) continue;
        // The second form of a pack settles the question: with packs A, B, A the loop stops at the
        // third form.
        if (std::find(seen.begin(), seen.end(), pack) != seen.end()) {
            possible = true;
            break;
        }
        seen.push_back(pack);
    }
    // CanSendAgain was asked about other forms above, so the log of the selected form is loaded
    // again, or emptied without a selection, to keep the grid in step with the tree.
    if (TFormulData* form = SelectedForm()) {
        OdczytajDaneZPolaEDeklaracje(form);
        OdczytajDaneDlaORDZU(form);
    } else {
        Data.EmptyTable();
    }
    FCzySaPakietyZbiorcze = possible ? 2 : 1;
    return possible;
}

void TSelectFormulToSend_Form::SetControlsEnabled(bool e) {
    StanEnabled = e;
    for (ui::Control* control : Controls()) {
        // The send button serves as STOP during a run, so it must remain usable, together with the
        // close button and this panel.
        if (control == &b_Wyslij || control == &b_Close || control == &Panel2) continue;
        control->enabled = e;
    }
    MenuTimer.SetEnabled(true);
    if (e)
        border_icons = {true, true, true};
    else
        border_icons = {false, false, false};
}

void TSelectFormulToSend_Form::GenerateStarted(bool isLocal) {
    // Remembered for GenerateFinished. The two calls must come in pairs, since a second start
    // would save STOP as the caption to restore.
    FMemCaption = b_Wyslij.caption;
    if (!isLocal) {
        b_Wyslij.caption = "STOP";
        SetControlsEnabled(false);
    } else {
        // A local generation offers no STOP button; the whole window is disabled instead.
        enabled = false;
    }
}

// Takes the buttons away once stopping has begun, so the request cannot be repeated.
// GenerateFinished enables them again.
void TSelectFormulToSend_Form::GenerateStopping() {
    b_Wyslij.enabled = false;
    b_WyslijMenu.enabled = false;
    MenuTimer.SetEnabled(true);
}

void TSelectFormulToSend_Form::GenerateFinished(bool isLocal) {
    b_Wyslij.caption = FMemCaption;
    b_Wyslij.enabled = true;
    b_WyslijMenu.enabled = true;
    if (isLocal)
        enabled = true;
    else
        SetControlsEnabled(true);
    // Must come last: SetControlsEnabled has just enabled the log buttons too, and this switches
    // them off again when the log is empty.
    UpdateButtons();
}

ui::MsgResult TSelectFormulToSend_Form::Box(const std::string& Text, const std::string& Caption,
                                            unsigned Flags) {
    return ui::MessageBox(Text, Caption, Flags, this);
}

// Writes a line to the shared report. While neither this window nor the report is wanted on
// screen, the report is kept hidden.
void TSelectFormulToSend_Form::AddRaportLine(const std::string& tx) {
    if (!Visible() && !FShowRaport) lib::HideRaport();
    lib::AddRaport(tx);
    lib::RefreshRaport();
    // Lets clicks such as STOP be handled in the middle of a run. Handlers can therefore run
    // inside this call, which is why the entry points ask StopGeneration first.
    if (Visible() || FShowRaport) ui::App().ProcessMessages();
}

void TSelectFormulToSend_Form::LogChanged() {
    // The grid takes the keyboard focus only when there is more than one row to choose from.
    DBGrid1.tab_stop = Data.RecordCount() > 1;
    UpdateButtons();
}

// Only queues the log. The receiver is called from the timer, outside the code that stored it.
void TSelectFormulToSend_Form::LogStored(const std::string& ID, const std::string& Log) {
    FToSave.push_back({ID, Log});
    TimerOnSave.SetEnabled(true);
}

void TSelectFormulToSend_Form::ShowSelectedLog() {
    // A run over several forms leaves the log of another form in Data, so the selected form's log
    // is loaded back for the grid.
    if (TFormulData* selected = SelectedForm()) FRun->OdczytajDaneZPolaEDeklaracje(selected);
    DBGrid1.tab_stop = Data.RecordCount() > 1;
}

// Asks in a dialog whether the document is signed or confirmed with authorization data. Kwota and
// DataUr are written only for the latter; after a cancel or a signature the caller's values are
// unchanged.
TSigningChoice TSelectFormulToSend_Form::ChooseSigningMode(const std::string& DaneAutoryzujace,
                                                           const std::string& Opis,
                                                           bool WspolneZeznanie,
                                                           platform::Currency& Kwota,
                                                           platform::TDateTime& DataUr) {
    TEditPodpis_Form dialog(this);
    dialog.SetKwotaPop(FGetKwotaPop.get());
    dialog.HtmlLabel1.LoadFromString(Opis);
    dialog.SetWspolneZeznanie(WspolneZeznanie);
    dialog.SetDaneAutoryzujace(DaneAutoryzujace);
    if (dialog.ShowModal() != ui::ModalResult::OK) return TSigningChoice::Cancelled;
    if (!dialog.bezPodpisu) return TSigningChoice::Signature;
    Kwota = platform::Currency::FromDouble(dialog.DataKwota->AsCurrency());
    // A date left empty is passed on as 0.
    DataUr = dialog.eDataUr.date.value_or(0);
    return TSigningChoice::Authorization;
}

// ---- the send log of the selected form ----

void TSelectFormulToSend_Form::OdczytajDaneZPolaEDeklaracje(TFormulData* Form) {
    FRun->OdczytajDaneZPolaEDeklaracje(Form);
}

void TSelectFormulToSend_Form::ZapiszDaneDoPolaEDeklaracje(TFormulData* Form) {
    FRun->ZapiszDaneDoPolaEDeklaracje(Form);
}

bool TSelectFormulToSend_Form::CanSendAgain(TFormulData* Form, int& Status) {
    return FRun->CanSendAgain(Form, Status);
}

void TSelectFormulToSend_Form::OdczytajDaneDlaORDZU(TFormulData* Form) {
    if (!Form) return;
    bool& ToJestKorektaZeznania = FRun->ToJestKorektaZeznania;
    ToJestKorektaZeznania = Form->Korekta();
    // The form's own answer is only the starting value; a connected callback receives it and has
    // the last word.
    if (OnCzyToJestKorektaZaznania)
        ToJestKorektaZeznania = OnCzyToJestKorektaZaznania(Form, ToJestKorektaZeznania);
    // Without a callback the taxation method counts as unknown, and the panel with the explanation
    // of the correction stays hidden.
    const int sposob = OnGetSposobOpodatkowania ? OnGetSposobOpodatkowania(Form) : so_brakDanych;
    Panel4.visible = sposob == so_wspolneMalzonkow;
    Get<ui::Label>("l_InfoUPL").visible = true;
}

void TSelectFormulToSend_Form::ZapiszDaneDlaORDZU(TFormulData* Form) {
    // Writes only after an edit and clears the mark afterwards, so calling this repeatedly from
    // several places is harmless.
    if (!Form || !FMemoModified) return;
    Form->SetFieldValue("ORDZU_P13", "", platform::Variant(e_uzasadnienieKorekty.Text()));
    FRun->SetBylaTransmisja(true);
    FMemoModified = false;
}

void TSelectFormulToSend_Form::ShowDetailReport() {
    if (Data.IsEmpty()) return;
    const int current = Data.RecNo();
    const std::vector<TLogRow> rows = LogRows();
    // The record number counts from 1 and the vector from 0, so record 1 is rows[0]. The range
    // check covers a log without a valid current row.
    if (current < 1 || current > static_cast<int>(rows.size())) return;
    lib::AddRaport(LogRowDetailReport(rows[current - 1]));
    lib::ShowRaport();
}

void TSelectFormulToSend_Form::DeleteRow() {
    if (Data.IsEmpty()) return;
    // The second button, No, is the default, so pressing Enter by habit deletes nothing.
    if (Box("Czy usunąć wybrany status ?\n\nUwaga! Usunięcie jest nieodwracalne.", "UWAGA !",
            ui::kMbYesNo | ui::kMbIconQuestion | ui::kMbDefButton2) != ui::MsgResult::Yes)
        return;
    Data.Delete();
    if (TFormulData* form = SelectedForm()) {
        // TimerOnSaveTimer hands logs over only when the run reports this state, so a deletion has
        // to set it as well or the receiver would keep the old log.
        FRun->SetBylaPoprawnaWysylkaLubSprawdzanieStatusu();
        ZapiszDaneDoPolaEDeklaracje(form);
    }
    UpdateButtons();
}

// Hands the queued logs to the outside receiver, in the order in which they were stored.
void TSelectFormulToSend_Form::TimerOnSaveTimer() {
    TimerOnSave.SetEnabled(false);
    // Without a successful sending or a status check the queue is kept, and a later call can still
    // deliver it.
    if (!FRun->BylaPoprawnaWysylkaLubSprawdzanieStatusu()) return;
    std::vector<TSaveNotice> notices;
    // The queue is emptied before the calls, so a log stored while the receiver runs goes into a
    // fresh queue and does not disturb this loop.
    notices.swap(FToSave);
    if (!FOnSaveDataExt) return;
    for (const TSaveNotice& notice : notices) {
        // Both strings are created for this one call and freed right after it, so the receiver
        // must copy what it wants to keep.
        QO_BSTR id = Utf8ToBstr(notice.ID);
        QO_BSTR data = Utf8ToBstr(notice.Data);
        FOnSaveDataExt->lpVtbl->OnSaveData(FOnSaveDataExt.get(), id, data);
        qo_SysFreeString(id);
        qo_SysFreeString(data);
    }
}

// ---- creating and sending: each a short call into the run ----

SendRun& TSelectFormulToSend_Form::RunInTestMode() {
    // The check box is copied into the run just before it is used, so the run works with the mode
    // the user sees.
    FRun->TestMode = TestMode();
    return *FRun;
}

bool TSelectFormulToSend_Form::TestWarunkowPoczatkowych() {
    return RunInTestMode().TestWarunkowPoczatkowych();
}

TEDeklaracje* TSelectFormulToSend_Form::DajEDeklaracje(bool test) {
    return FRun->DajEDeklaracje(test);
}

bool TSelectFormulToSend_Form::OdczytajStatus(TEDeklaracje* binding, const std::string& ref,
                                              int& status, std::string& statusTx,
                                              std::string& errors) {
    return FRun->OdczytajStatus(binding, ref, status, statusTx, errors);
}

// Runs the selected form alone. The list is replaced by a single entry, so FFormulList no longer
// describes the whole tree afterwards.
void TSelectFormulToSend_Form::TworzXML(bool Send, bool Silent) {
    FRun->DataXSDXML().SetIsOrgValue(true);
    if (FRun->StopGeneration()) return;
    TFormulData* form = SelectedForm();
    if (!form) {
        Box("Proszę wybrać zeznanie do wysłania", "UWAGA !", ui::kMbIconError);
        return;
    }
    FFormulList = {{form->UserShortCaption(), form}};
    // The explanation of the correction is written to the form before generation, so the document
    // contains the latest edit.
    ZapiszDaneDlaORDZU(form);
    std::vector<std::string> result;
    TworzXML(Send, FFormulList, Silent, result);
    OdczytajDaneDlaORDZU(form);
}

void TSelectFormulToSend_Form::TworzXMLe(bool Send, bool Silent) {
    if (FRun->StopGeneration()) return;
    FFormulList.clear();
    // The list is rebuilt from the tree, because a single run may have reduced it to one form.
    // Children are left out, as they belong to their main form.
    for (ui::TreeNode* node : ListBox1.AllNodes()) {
        TFormulData* form = reinterpret_cast<TFormulData*>(node->data);
        if (form->MDID().empty()) FFormulList.push_back({form->UserShortCaption(), form});
    }
    if (FFormulList.empty()) return;
    std::vector<std::pair<TFormulData*, std::string>> result;
    RunInTestMode().TworzXMLe(Send, FFormulList, result, nullptr, Silent);
}

void TSelectFormulToSend_Form::TworzXML(bool Send, const TFormulEntries& List, bool Silent,
                                        std::vector<std::string>& Result) {
    RunInTestMode().TworzXML(Send, List, Silent, Result);
}

// Reads the status for the current log row, or for a reference the user types in when the log has
// none.
void TSelectFormulToSend_Form::b_GetStatusClick() {
    TFormulData* selected = SelectedForm();
    if (!selected) {
        Box("Proszę wybrać zeznanie do sprawdzenia statusu.", "UWAGA!", ui::kMbIconError);
        return;
    }
    FFormulList = {{selected->UserShortCaption(), selected}};
    // The row's own flag selects the system to ask, whatever the check box says, because a
    // reference is known only to the system that received it.
    const bool rowTest = !Data.IsEmpty() && Data.FieldByName("TEST").AsBoolean();
    TEDeklaracje* binding = FRun->DajEDeklaracje(rowTest);
    if (!binding) return;
    for (const TFormulEntry& entry : FFormulList) {
        FRun->SetCurrentForm(entry.Form);
        std::string ref =
            Data.IsEmpty() ? std::string() : Data.FieldByName("Identyfikator").AsString();
        // Cancelling the question leaves the loop, and so does confirming an empty text just
        // below.
        if (ref.empty() &&
            !ui::InputQuery("Odczytywanie statusu danych zeznania", "Identyfikator danych", ref))
            break;
        if (ref.empty()) break;
        FRun->AddReportHeader();
        int status = 0;
        std::string statusTx, errors;
        if (!FRun->OdczytajStatus(binding, ref, status, statusTx, errors)) {
            AddRaportLine("<b><font color=\"Red\">Wystąpił błąd " + lib::Quoted(errors) +
                          " przy odczytywaniu numeru statusu !</font></b>");
            Box("Wystąpił błąd " + lib::Quoted(errors) + " w czasie odczytywania numeru statusu !",
                SendRun::ModeCaption(binding->test), ui::kMbIconInformation);
            break;
        }
        FRun->SetBylaTransmisja(true);
    }
    // The failures in the loop leave it with break, not return, so the engine obtained above is
    // released in those cases too.
    FRun->FreeEDeklaracje(rowTest);
}

// Applied to all forms of the tree, children included. b_WyslijClick sets it for one run and then
// takes it back.
void TSelectFormulToSend_Form::SetBezPakietowZbiorczych(bool Value) {
    for (ui::TreeNode* node : ListBox1.AllNodes())
        reinterpret_cast<TFormulData*>(node->data)->SetBezPakietowZbiorczych(Value);
}

// Works out what the plain send button means. False tells the caller to stop, either because the
// menu was opened for the user to choose or because no command is available.
bool TSelectFormulToSend_Form::ResolveSender(std::string& sender) {
    if (sender != "b_Wyslij") return true;
    if (ListBox1.Count() == 1) {
        // With a single form there is no choice to make, so it is selected for the user.
        ListBox1.Select(ListBox1.NodeAt(0));
        return true;
    }
    if (ListBox1.Count() < 2) return true;
    ui::MenuItem& allZ = *PopupMenu1.Find("m_SendAllZ");
    ui::MenuItem& send = *PopupMenu1.Find("m_Send");
    ui::MenuItem& allNoZ = *PopupMenu1.Find("m_SendAllNoZ");
    // A selected form is sent directly, but only when packages are impossible; otherwise the user
    // must say whether the package is meant.
    if (SelectedForm() && !allZ.enabled) return true;
    const int enabledCount = int(allZ.enabled) + int(send.enabled) + int(allNoZ.enabled);
    if (enabledCount > 1 || allZ.enabled) {
        // The chosen menu item calls b_WyslijClick again under its own name. With three forms,
        // none selected and no packages, two commands are enabled and the menu opens.
        b_WyslijMenu.Click();
        return false;
    }
    if (!send.enabled && !allNoZ.enabled) return false;
    sender = send.enabled ? "m_Send" : "m_SendAllNoZ";
    return true;
}

bool TSelectFormulToSend_Form::DeadlineAccepted() {
    TFormulData* current = FRun->CurrentForm();
    // Nothing is asked for a correction, without a source for the deadline, or without a current
    // form.
    if (FRun->ToJestKorektaZeznania || !OnGetTerminRozliczenia || !current) return true;
    const platform::TDateTime termin = OnGetTerminRozliczenia(current);
    const platform::TDateTime today = platform::DateOf(platform::GetClock().Now());
    // The question appears only on the very day of the deadline; both dates are cut to whole days
    // first. A deadline of yesterday or tomorrow passes without it.
    if (termin <= 0 || platform::DateOf(termin) != today) return true;
    const std::string text =
        "Dzisiaj (" + platform::FormatDateTime("dddddd", today) +
        ") mija termin składania dokumentu! W systemie e-Deklaracje za datę złożenia "
        "zeznania uważa się datę wydania Urzędowego Potwierdzenia Odbioru.\n"
        "Na wydanie \"UPO\" system e-Deklaracje ma 24 godziny. Może okazać się, że nie "
        "zostanie wydane w terminie!\n"
        "Proszę rozwazyć wysłanie Pocztą Polską papierowej wersji zeznania.\n\n"
        "Czy wysłać dane do systemu e-Deklaracje?";
    // Every answer except No lets the sending go on.
    return Box(text, "UWAGA!", ui::kMbYesNo | ui::kMbIconQuestion) != ui::MsgResult::No;
}

// Resolves the command, checks the selection and the conditions, and starts the run for one form
// or for all of them.
void TSelectFormulToSend_Form::b_WyslijClick(ui::Control* Sender) {
    std::string sender = Sender == &b_Wyslij ? "b_Wyslij" : FSendSender;
    if (!ResolveSender(sender)) return;
    const bool sendAll = sender == "m_SendAllZ" || sender == "m_SendAllNoZ" ||
                         sender == "menu_WyslijWszystkieZ" || sender == "menu_WyslijWszystkieNoZ";
    // Sending all needs no selection, as the forms are then taken from the tree.
    if (!sendAll && !SelectedForm()) {
        Box("Proszę z listy wybrać dokument do wysłania!", "UWAGA!", ui::kMbIconWarning);
        return;
    }
    // The question about the deadline comes second, so the user does not see it when the initial
    // conditions already fail.
    if (!TestWarunkowPoczatkowych() || !DeadlineAccepted()) return;
    if (sender == "m_SendAllNoZ" || sender == "menu_WyslijWszystkieNoZ")
        SetBezPakietowZbiorczych(true);
    if (sendAll)
        TworzXMLe(true, false);
    else
        TworzXML(true, false);
    // Cleared after each run, so that sending separately once does not keep later runs from using
    // packages. The early returns above come before the setting is changed.
    SetBezPakietowZbiorczych(false);
}

}  // namespace qo::library
