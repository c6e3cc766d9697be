#include "library/send_window.h"

#include "library/edit_podpis_form.h"
#include "library/window_layouts.h"

#include <algorithm>

#include "formmodel/builder/export_values.h"
#include "formmodel/xml_text_helpers.h"
#include "lib/report.h"
#include "lib/str_replace.h"
#include "lib/universal_list_box.h"
#include "lib/wait_cursor.h"
#include "library/bstr.h"
#include "library/edit_memo_form.h"
#include "library/edit_podpis_form.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/currency.h"
#include "platform/data_fields.h"
#include "platform/float_format.h"
#include "platform/string_list.h"
#include "platform/text_trim.h"
#include "platform/ui/app.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"

namespace qo::library {
namespace {

using formmodel::TFormulData;
namespace ui = platform::ui;

constexpr ui::Color kClHighlight = 0xFF00000D;
constexpr ui::Color kClHighlightText = 0xFF00000E;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The form model's fixed formats: dates "yyyy-MM-dd", decimal point ".".
platform::FormatSettings XmlFormat() {
    platform::FormatSettings f = platform::DefaultFormatSettings();
    f.DateSeparator = '-';
    f.ShortDateFormat = "yyyy-MM-dd";
    f.DecimalSeparator = '.';
    f.ThousandSeparator.clear();
    return f;
}

// An amount with two decimals and a point.
std::string AmountText(platform::Currency amount) {
    return platform::FormatFloat("0.00", static_cast<double>(amount.Scaled) / 10000.0, XmlFormat());
}

std::string ExportText(formmodel::TVariantList& values, std::string_view name) {
    platform::Variant v;
    if (values.GetVariantByName(name, v) != formmodel::TVLStatus::svl_OK) return {};
    if (v.IsEmpty() || v.IsNull()) return {};
    return v.ToString();
}

}  // namespace

TSelectFormulToSend_Form::TSelectFormulToSend_Form()
    : Window("TSelectFormulToSend_Form"),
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
      FDataXSDXML(std::make_unique<formmodel::TDataXSDXML>()) {
    BuildControls();
    WireBuilder();
    StanEnabled = true;
    MenuTimer.SetEnabled(true);
}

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
    MenuTimer.SetEnabled(false);
    TimerOnSave.SetEnabled(false);
    PlaceSendWindowControls(*this);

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
    DBGrid1.SetDataSet(&Data);
    DBGrid1.read_only = true;
    DBGrid1.word_wrap = true;
    DBGrid1.columns = {{"TEST", "Stan", 9, true},
                       {"DataCzas", "Czas wysłania", 17, true},
                       {"Identyfikator", "Identyfikator", 41, true},
                       {"StatusNo", "Status", 8, true},
                       {"StatusTx", "Opis statusu", 45, true}};
    DBGrid1.on_get_cell_style = [this](ui::DataGrid& grid, int col, int row, ui::CellStyle& style) {
        const bool current = row + 1 == Data.RecNo();
        style.color = current ? kClHighlight : ui::kClWindow;
        style.font_color = current ? kClHighlightText : ui::kClWindowText;
        if (grid.ShownColumns()[col].field_name != "TEST") return;
        if (current) style.color = ui::kClWindow;
        Data.WithRecord(row + 1, [&] {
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
        if (FDataXSDXML->IsCreationXML()) return;
        std::vector<std::string> result;
        TFormulEntries list;
        if (TFormulData* form = SelectedForm()) list.push_back({form->UserShortCaption(), form});
        if (!list.empty()) TworzXML(false, list, false, result);
    };
    MainMenu1.Find("menu_TrybTestowy")->on_click = [this](ui::MenuItem& m) {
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
        if (FDataXSDXML->IsCreationXML()) {
            FDataXSDXML->Terminate();
            b_Wyslij.enabled = false;
            b_WyslijMenu.enabled = false;
            MenuTimer.SetEnabled(true);
        } else {
            Close();
        }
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
        if (!b_GetStatus.enabled) b_Wyslij.Click();
    };
    on_close_query = [this](ui::Window&, bool&) {
        if (OnDataChanged) OnDataChanged();
    };
    on_close = [this](ui::Window&, ui::CloseAction&) {
        if (TimerOnSave.Enabled()) TimerOnSaveTimer();
        if (TFormulData* form = SelectedForm()) {
            ZapiszDaneDlaORDZU(form);
            lib::ClearRaport();
        }
    };
}

void TSelectFormulToSend_Form::WireBuilder() {
    formmodel::TDataXSDXML& b = *FDataXSDXML;
    b.OnAddRaport = [this](formmodel::TDataXSDXML*, const std::string& tx) { AddRaportLine(tx); };
    b.OnListboxSelectItem = [this](formmodel::TDataXSDXML*, const std::string& Caption,
                                   const std::string& FindText, const platform::StringList& Lista,
                                   std::uint8_t ATypListy, std::string& SelectedText,
                                   int DefaultIndex) {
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
            default:
                return formmodel::mbr_Cancel;
        }
    };
    b.OnProcessMessages = [](formmodel::TDataXSDXML*) { ui::App().ProcessMessages(); };
    b.OnGetNextForm = [this](formmodel::TDataXSDXML* builder, TFormulData*& form) {
        return GetNextFormInPack(builder, form);
    };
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
        if (!given.parent_path().empty() && std::filesystem::is_directory(given.parent_path(), ec))
            dialog.initial_dir = given.parent_path().string();
        dialog.file_name = given.filename().string();
        if (!AFilter.empty()) dialog.filter = AFilter;
        if (AFilterIndex >= 0) dialog.filter_index = AFilterIndex;
        dialog.owner = this;
        return dialog.Execute() ? dialog.file_name : std::string();
    };
}

// ---- forms, tree and selection ----

void TSelectFormulToSend_Form::SetFormulList(const TFormulEntries& Value) {
    FFormulList = Value;
    ListBox1.Clear();
    FCurrentForm = nullptr;
    int roots = 0;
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
        if (!parent) ++roots;
    }
    if (roots == 1) {
        ui::TreeNode* first = ListBox1.NodeAt(0);
        if (reinterpret_cast<TFormulData*>(first->data)->MDID().empty()) {
            ListBox1.Select(first);
        }
    }
    if (ListBox1.Count() > 0) ListBox1.NodeAt(0)->Expand(false);
    UpdateButtons();
}

void TSelectFormulToSend_Form::SelectNode(ui::TreeNode* Node) {
    TFormulData* form = Node ? reinterpret_cast<TFormulData*>(Node->data) : nullptr;
    if (form && !form->MDID().empty()) {
        // Only main forms can be chosen.
        ListBox1.Select(nullptr);
        return;
    }
    if (!form) {
        FCurrentForm = nullptr;
        return;
    }
    SetCurrentForm(form);
    OdczytajDaneZPolaEDeklaracje(form);
    if (FMemoModified) ZapiszDaneDlaORDZU(form);
    OdczytajDaneDlaORDZU(form);
    MenuTimer.SetEnabled(true);
}

TFormulData* TSelectFormulToSend_Form::SelectedForm() const {
    ui::TreeNode* node = ListBox1.Selected();
    return node ? reinterpret_cast<TFormulData*>(node->data) : nullptr;
}

void TSelectFormulToSend_Form::SetCurrentForm(TFormulData* Form) {
    FCurrentForm = Form;
    FDataXSDXML->SetMainFormulDataToXML(Form);
}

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
    return FDataXSDXML->AddDigX(Name, Data);
}

int TSelectFormulToSend_Form::GetCzyBezPodpisu(TFormulData* Form, std::string& Caption, bool Flag) {
    Caption.clear();
    return FDataXSDXML->GetCzyBezPodpisu(Form, Caption, Flag) ? 1 : 0;
}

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
    FBylaTransmisja = false;
    FKoniecznyZapisDanych = false;
    lib::ClearRaport();
    return ShowModal();
}

// ---- buttons, menus, busy state ----

void TSelectFormulToSend_Form::UpdateButtons() {
    Label10.font_color = c_BramkaTestowa.Checked() ? ui::kClRed : ui::kClWindowText;
    Label10.bold = c_BramkaTestowa.Checked();
    const bool rows = !Data.IsEmpty();
    b_WiecejInfo.visible = rows;
    b_GetStatus.enabled = StanEnabled && rows;
    b_UPOPrint.enabled = StanEnabled && rows;
    b_usun.enabled = StanEnabled && rows;
    b_UPOPrint_menu.enabled = b_UPOPrint.enabled;
    MenuTimer.SetEnabled(true);
}

void TSelectFormulToSend_Form::MenuTimerTimer() {
    MenuTimer.SetEnabled(false);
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

void TSelectFormulToSend_Form::UpdateMenus() {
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

bool TSelectFormulToSend_Form::PackagesPossible() {
    if (ListBox1.Count() == 0) return false;
    if (FCzySaPakietyZbiorcze != 0) return FCzySaPakietyZbiorcze == 2;
    bool possible = false;
    std::vector<std::string> seen;
    for (ui::TreeNode* node : ListBox1.AllNodes()) {
        TFormulData* form = reinterpret_cast<TFormulData*>(node->data);
        const std::string pack = form->PackID();
        if (pack.empty()) continue;
        int status = 0;
        if (!CanSendAgain(form, status)) continue;
        if (std::find(seen.begin(), seen.end(), pack) != seen.end()) {
            possible = true;
            break;
        }
        seen.push_back(pack);
    }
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
    FMemCaption = b_Wyslij.caption;
    if (!isLocal) {
        b_Wyslij.caption = "STOP";
        SetControlsEnabled(false);
    } else {
        enabled = false;
    }
}

void TSelectFormulToSend_Form::GenerateFinished(bool isLocal) {
    b_Wyslij.caption = FMemCaption;
    b_Wyslij.enabled = true;
    b_WyslijMenu.enabled = true;
    if (isLocal)
        enabled = true;
    else
        SetControlsEnabled(true);
    UpdateButtons();
}

std::string TSelectFormulToSend_Form::SendModeCaption() const {
    const bool testBinding = FEDeklaracje[1] != nullptr && FEDeklaracje[0] == nullptr;
    return testBinding ? "Wysyłanie danych do TESTOWEGO systemu e-Deklaracje"
                       : "Wysyłanie deklaracji do US...";
}

ui::MsgResult TSelectFormulToSend_Form::Box(const std::string& Text, const std::string& Caption,
                                            unsigned Flags) {
    return ui::MessageBox(Text, Caption, Flags, this);
}

void TSelectFormulToSend_Form::TakeGeneratedXML(const std::string& xml, std::string userXml,
                                                platform::StringList& XMLList,
                                                platform::StringList& UserXMLList) {
    XMLList.SetText(xml);
    for (const auto& [from, to] :
         {std::pair{"&amp;", "&"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}})
        userXml = lib::ReplaceAll(userXml, from, to);
    UserXMLList.SetText(userXml);
    if (XMLList.Count() > 0) XMLList.Delete(0);
    if (UserXMLList.Count() > 0) UserXMLList.Delete(0);
    const platform::StringList& info = FDataXSDXML->ListaInfoXML();
    if (info.Count() > 0) {
        AddRaportLine("<b><font color=\"Blue\">Są dodatkowe informacje</font></b>");
        AddRaportLine("");
        for (int i = 0; i < info.Count(); ++i) AddRaportLine(info[i]);
    }
}

void TSelectFormulToSend_Form::AddRaportLine(const std::string& tx) {
    if (!Visible() && !FShowRaport) lib::HideRaport();
    lib::AddRaport(tx);
    lib::RefreshRaport();
    if (Visible() || FShowRaport) ui::App().ProcessMessages();
}

// ---- send log in the grid ----

std::vector<TLogRow> TSelectFormulToSend_Form::LogRows() {
    std::vector<TLogRow> rows;
    for (int i = 1; i <= Data.RecordCount(); ++i) {
        Data.WithRecord(i, [&] {
            TLogRow row;
            row.TEST = Data.FieldByName("TEST").AsBoolean();
            row.DataCzas = Data.FieldByName("DataCzas").AsFloat();
            row.Identyfikator = Data.FieldByName("Identyfikator").AsString();
            const platform::Field& status = Data.FieldByName("StatusNo");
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

void TSelectFormulToSend_Form::AppendLogRow(const TLogRow& Row) {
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

void TSelectFormulToSend_Form::OdczytajDaneZPolaEDeklaracje(TFormulData* Form) {
    Data.EmptyTable();
    std::string text;
    if (OnLoadData && Form) OnLoadData(Form->ID(), text);
    bool changed = false;
    if (!text.empty()) {
        for (TLogRow row : LogRowsFromText(text)) {
            const int status = row.StatusNo.value_or(0);
            if ((!row.Identyfikator.empty() && row.Identyfikator[0] == '?') ||
                (status >= 300 && status <= 399)) {
                if (TEDeklaracje* binding = DajEDeklaracje(row.TEST)) {
                    binding->NewWizard(false);
                    std::string ref, statusTx, errors, upo;
                    int number = 0;
                    if (binding->GetStatus(row.Identyfikator, ref, number, statusTx, errors, upo,
                                           binding->StatusOnLine)) {
                        if (!ref.empty() && ref != row.Identyfikator) {
                            row.Identyfikator = ref;
                            changed = true;
                        }
                        if (number != status) row.StatusNo = number;
                        if (statusTx != row.StatusTx) row.StatusTx = statusTx;
                        if (upo != row.UPO) row.UPO = upo;
                    }
                    binding->StatusOnLine = true;
                }
            }
            AppendLogRow(row);
        }
    }
    if (Data.RecordCount() > 0) Data.First();
    DBGrid1.tab_stop = Data.RecordCount() > 1;
    if (changed) ZapiszDaneDoPolaEDeklaracje(Form);
    UpdateButtons();
}

void TSelectFormulToSend_Form::ZapiszDaneDoPolaEDeklaracje(TFormulData* Form) {
    if (!OnSaveData || !Form) return;
    const std::vector<TLogRow> rows = LogRows();
    const std::string log = LogRowsToText(rows);
    OnSaveData(Form->TypeID(), Form->ID(), log, LogStatusList(rows, StatusTest), LogRefList(rows));
    FKoniecznyZapisDanych = true;
    FToSave.push_back({Form->ID(), log});
    TimerOnSave.SetEnabled(true);
}

bool TSelectFormulToSend_Form::CanSendAgain(TFormulData* Form, int& Status) {
    OdczytajDaneZPolaEDeklaracje(Form);
    return LogCanSendAgain(LogRows(), Status);
}

void TSelectFormulToSend_Form::OdczytajDaneDlaORDZU(TFormulData* Form) {
    if (!Form) return;
    ToJestKorektaZeznania = Form->Korekta();
    if (OnCzyToJestKorektaZaznania)
        ToJestKorektaZeznania = OnCzyToJestKorektaZaznania(Form, ToJestKorektaZeznania);
    const int sposob = OnGetSposobOpodatkowania ? OnGetSposobOpodatkowania(Form) : so_brakDanych;
    Panel4.visible = sposob == so_wspolneMalzonkow;
    Get<ui::Label>("l_InfoUPL").visible = true;
}

void TSelectFormulToSend_Form::ZapiszDaneDlaORDZU(TFormulData* Form) {
    if (!Form || !FMemoModified) return;
    Form->SetFieldValue("ORDZU_P13", "", platform::Variant(e_uzasadnienieKorekty.Text()));
    FBylaTransmisja = true;
    FMemoModified = false;
}

void TSelectFormulToSend_Form::ShowDetailReport() {
    if (Data.IsEmpty()) return;
    const int current = Data.RecNo();
    const std::vector<TLogRow> rows = LogRows();
    if (current < 1 || current > static_cast<int>(rows.size())) return;
    lib::AddRaport(LogRowDetailReport(rows[current - 1]));
    lib::ShowRaport();
}

void TSelectFormulToSend_Form::DeleteRow() {
    if (Data.IsEmpty()) return;
    if (Box("Czy usunąć wybrany status ?\n\nUwaga! Usunięcie jest nieodwracalne.", "UWAGA !",
            ui::kMbYesNo | ui::kMbIconQuestion | ui::kMbDefButton2) != ui::MsgResult::Yes)
        return;
    Data.Delete();
    if (TFormulData* form = SelectedForm()) {
        FBylaPoprawnaWysylkaLubSprawdzanieStatusu = true;
        ZapiszDaneDoPolaEDeklaracje(form);
    }
    UpdateButtons();
}

void TSelectFormulToSend_Form::TimerOnSaveTimer() {
    TimerOnSave.SetEnabled(false);
    if (!FBylaPoprawnaWysylkaLubSprawdzanieStatusu) return;
    std::vector<TSaveNotice> notices;
    notices.swap(FToSave);
    if (!FOnSaveDataExt) return;
    for (const TSaveNotice& notice : notices) {
        QO_BSTR id = Utf8ToBstr(notice.ID);
        QO_BSTR data = Utf8ToBstr(notice.Data);
        FOnSaveDataExt->lpVtbl->OnSaveData(FOnSaveDataExt.get(), id, data);
        qo_SysFreeString(id);
        qo_SysFreeString(data);
    }
}

// ---- creating and sending ----

bool TSelectFormulToSend_Form::TestWarunkowPoczatkowych() {
    if (TestMode()) return true;
    const std::vector<TLogRow> rows = LogRows();
    if (LogIsAccepted(rows) && !ToJestKorektaZeznania) {
        if (Box("Ten dokument był już wysłany i przyjęty przez system e-Deklaracje! \n\nCzy mimo "
                "tego ponownie wysłać dane?",
                "UWAGA !",
                ui::kMbYesNo | ui::kMbIconQuestion | ui::kMbDefButton2) == ui::MsgResult::No)
            return false;
    }
    if (LogIsAwaiting(rows)) {
        if (Box("Ten dokument był już wcześniej wysłany i oczekuje na akceptację przez "
                "e-Deklaracje!\n\nCzy mimo tego ponownie wysłać dane?",
                "UWAGA !",
                ui::kMbYesNo | ui::kMbIconQuestion | ui::kMbDefButton2) == ui::MsgResult::No)
            return false;
    }
    return true;
}

TEDeklaracje* TSelectFormulToSend_Form::DajEDeklaracje(bool test) {
    std::unique_ptr<TEDeklaracje>& slot = FEDeklaracje[test ? 1 : 0];
    if (slot) return slot.get();
    auto binding = std::make_unique<TEDeklaracje>();
    binding->WinControl = this;
    binding->test = test;
    binding->NoWaitForStatus = StatusTest;
    if (!binding->Exists()) {
        const std::string caption = test ? "Wysyłanie danych do TESTOWEGO systemu e-Deklaracje"
                                         : "Wysyłanie deklaracji do US...";
        Box("Program nie odnalazł na dysku zainstalowanego modułu do wysyłania danych do systemu "
            "e-Deklaracje. Proszę ponownie zainstalować program.",
            caption, ui::kMbIconQuestion);
        return nullptr;
    }
    slot = std::move(binding);
    return slot.get();
}

void TSelectFormulToSend_Form::AddReportHeader() {
    if (lib::RaportIfExists() && lib::Raport().Count() > 0) lib::AddRaport("<br>");
    lib::AddRaport("<b><big>Raport modułu wysyłania danych do systemu e-Deklaracje.</big></b>");
    lib::AddRaport("Data i czas operacji: " + platform::DateTimeToStr(platform::GetClock().Now()) +
                   "<br>");
}

void TSelectFormulToSend_Form::ReportXMLErrors(bool Send, TFormulData* Form) {
    AddRaportLine(Send ? "<b><font color=\"Red\">Wystąpiły błędy podczas tworzenia pliku XML. "
                         "Wysyłanie danych nie może być kontynuowane.</font></b>"
                       : "<b><font color=\"Red\">Wystąpiły błędy podczas tworzenia pliku "
                         "XML.</font></b>");
    AddRaportLine("");
    const platform::StringList& errors = FDataXSDXML->ListaBledowXML();
    for (int i = 0; i < errors.Count(); ++i) AddRaportLine(errors[i]);
    if (FShowRaport) {
        std::string text =
            "Wystąpiły błędy podczas tworzenia pliku XML z zeznaniem " + Form->ShortCaption();
        if (Send) text += "\n. Wysyłanie danych nie może być kontynuowane.";
        Box(text, SendModeCaption(), ui::kMbIconError);
    }
}

platform::StringList TSelectFormulToSend_Form::AuthorizationList(TFormulData* Form) {
    formmodel::TVariantList& exports = FDataXSDXML->ExportValues();
    platform::StringList auth;
    auth.SetDelimiter(',');
    auth.SetQuoteChar('"');
    auth.SetStrictDelimiter(true);
    auth.SetDelimitedText(FExtAuthenticationData);
    if (auth.IndexOfName("KWOTAPOP") < 0) auth.SetDelimitedText(auth.Values(Form->ID()));
    auto value = [&](const char* name) { return auth.Values(name); };
    if (value("NIP").empty() && value("PESEL").empty()) {
        SetAuthValue(auth, "NIP", ExportText(exports, "NIP"));
        SetAuthValue(auth, "PESEL", ExportText(exports, "PESEL"));
    }
    if (value("NAZWISKO").empty()) SetAuthValue(auth, "NAZWISKO", ExportText(exports, "NAZWISKO"));
    if (value("IMIE1").empty()) SetAuthValue(auth, "IMIE1", ExportText(exports, "IMIE1"));
    if (value("DATAUR").empty()) {
        platform::Variant v;
        if (exports.GetVariantByName("DATAUR", v) == formmodel::TVLStatus::svl_OK && !v.IsEmpty() &&
            !v.IsNull())
            SetAuthValue(auth, "DATAUR", platform::FormatDateTime("yyyy-mm-dd", v.ToDate()));
    }
    if (value("DATAUR") == "1899-12-30") auth.Delete(auth.IndexOfName("DATAUR"));
    SetAuthValue(auth, "OPIS", ExportText(exports, "OPISBEZPODPISU"));
    const bool wspolne =
        OnGetSposobOpodatkowania && OnGetSposobOpodatkowania(Form) == so_wspolneMalzonkow;
    SetAuthValue(auth, "CZYWSPOLNEZEZNANIE", wspolne ? "-1" : "0");
    for (const char* name : {"NIP", "PESEL"})
        SetAuthValue(auth, name,
                     formmodel::NormalizeWhiteSpace(
                         platform::Trim(lib::ReplaceAll(value(name), "-", "")), true));
    for (const char* name : {"NAZWISKO", "IMIE1"})
        SetAuthValue(auth, name, formmodel::NormalizeWhiteSpace(platform::Trim(value(name)), true));
    return auth;
}

void TSelectFormulToSend_Form::SetAuthValue(platform::StringList& auth, const char* name,
                                            const std::string& v) {
    const int i = auth.IndexOfName(name);
    if (i >= 0)
        auth.SetValueFromIndex(i, v);
    else
        auth.Add(std::string(name) + "=" + v);
}

void TSelectFormulToSend_Form::AppendAuthorizationData(const platform::StringList& auth,
                                                       platform::StringList& XMLList,
                                                       platform::StringList& UserXMLList,
                                                       platform::StringList& BlockList) {
    formmodel::TExportValuesRec rec(FDataXSDXML.get());
    rec.SetIMIE(platform::Trim(auth.Values("IMIE1")));
    rec.SetNAZWISKO(platform::Trim(auth.Values("NAZWISKO")));
    platform::TDateTime born = 0;
    const platform::FormatSettings xmlFormat = XmlFormat();
    if (platform::TryStrToDate(auth.Values("DATAUR"), born, xmlFormat)) rec.SetDATAUR(born);
    rec.SetNIP(platform::Trim(auth.Values("NIP")));
    rec.SetPESEL(platform::Trim(auth.Values("PESEL")));
    platform::Currency amount{};
    platform::TryStrToCurr(auth.Values("KWOTAPOP"), amount, xmlFormat);
    rec.SetKwotaPOP(amount);
    FDataXSDXML->AppendPodpis(&rec, XMLList, UserXMLList, BlockList);
}

TSigningChoice TSelectFormulToSend_Form::AskSigningMode(TFormulData* Form,
                                                        const platform::StringList& auth,
                                                        platform::Currency& Kwota,
                                                        platform::TDateTime& DataUr) {
    TEditPodpis_Form dialog(this);
    dialog.SetKwotaPop(FGetKwotaPop.get());
    dialog.HtmlLabel1.LoadFromString(ExportText(FDataXSDXML->ExportValues(), "OPISBEZPODPISU"));
    dialog.SetWspolneZeznanie(OnGetSposobOpodatkowania &&
                              OnGetSposobOpodatkowania(Form) == so_wspolneMalzonkow);
    dialog.SetDaneAutoryzujace(auth.Text());
    if (dialog.ShowModal() != ui::ModalResult::OK) {
        AddRaportLine(
            "<b><font color=\"Red\">Wysłanie danych zostało przerwane przez "
            "użytkownika!</font></b>");
        Box("Wysłanie zeznania " + Quoted(Form->ShortCaption()) +
                " zostało przerwane przez użytkownika!",
            SendModeCaption(), ui::kMbIconError);
        return TSigningChoice::Cancelled;
    }
    if (!dialog.bezPodpisu) return TSigningChoice::Signature;
    Kwota = platform::Currency::FromDouble(dialog.DataKwota->AsCurrency());
    DataUr = dialog.eDataUr.date.value_or(0);
    return TSigningChoice::Authorization;
}

bool TSelectFormulToSend_Form::ChooseSigningMode(TFormulData* Form, platform::StringList& XMLList,
                                                 platform::StringList& UserXMLList,
                                                 platform::StringList& BlockList) {
    formmodel::TVariantList& exports = FDataXSDXML->ExportValues();
    if (!FUseAuthenticationData || !exports.IsKey("JESTBEZPODPISU")) return true;
    platform::StringList auth = AuthorizationList(Form);
    if (!auth.Values("KWOTAPOP").empty()) {
        AppendAuthorizationData(auth, XMLList, UserXMLList, BlockList);
        return true;
    }
    platform::Currency kwota{};
    platform::TDateTime born = 0;
    switch (AskSigningMode(Form, auth, kwota, born)) {
        case TSigningChoice::Cancelled:
            return false;
        case TSigningChoice::Signature:
            return true;
        case TSigningChoice::Authorization:
            break;
    }
    exports.SetVariantByName("KWOTAPOP", platform::Variant(kwota));
    // The identifiers lose their hyphens here too: the block takes digits only.
    for (const char* name : {"NIP", "PESEL"})
        SetAuthValue(
            auth, name,
            formmodel::NormalizeWhiteSpace(
                platform::Trim(lib::ReplaceAll(ExportText(exports, name), "-", "")), true));
    for (const char* name : {"NAZWISKO", "IMIE1"})
        SetAuthValue(auth, name, formmodel::NormalizeWhiteSpace(ExportText(exports, name), true));
    SetAuthValue(auth, "DATAUR", platform::FormatDateTime("yyyy-mm-dd", born));
    SetAuthValue(auth, "KWOTAPOP", AmountText(kwota));
    AppendAuthorizationData(auth, XMLList, UserXMLList, BlockList);
    return true;
}

std::string TSelectFormulToSend_Form::TworzXML(bool Send, TFormulData* Form, bool Silent) {
    FDataXSDXML->SetIsOrgValue(true);
    if (FDataXSDXML->IsCreationXML()) {
        FDataXSDXML->Terminate();
        b_Wyslij.enabled = false;
        b_WyslijMenu.enabled = false;
        MenuTimer.SetEnabled(true);
        return {};
    }
    FFormulList = {{Form->UserShortCaption(), Form}};
    std::vector<std::string> result;
    TworzXML(Send, FFormulList, Silent, result);
    return result.empty() ? std::string() : result.front();
}

void TSelectFormulToSend_Form::TworzXML(bool Send, const TFormulEntries& List, bool Silent,
                                        std::vector<std::string>& Result) {
    Result.clear();
    FDataXSDXML->SetIsOrgValue(true);
    FEDeklaracje[0].reset();
    FEDeklaracje[1].reset();
    TEDeklaracje* binding = DajEDeklaracje(TestMode());
    if (!binding) return;
    const bool testRun = binding->test;
    const std::string sendCaption = testRun ? "Wysyłanie danych do TESTOWEGO systemu e-Deklaracje"
                                            : "Wysyłanie deklaracji do US...";
    FDataXSDXML->ListaBledowXML().Clear();
    FDataXSDXML->ListaInfoXML().Clear();
    platform::StringList XMLList;
    platform::StringList UserXMLList;
    platform::StringList BlockList;
    std::vector<std::string> handledPacks;

    for (std::size_t index = 0; index < List.size(); ++index) {
        TFormulData* form = List[index].Form;
        FFormulIndexInPack = -1;
        SetCurrentForm(form);
        const std::string pack = form->PackID();
        if (!pack.empty()) {
            if (std::find(handledPacks.begin(), handledPacks.end(), pack) != handledPacks.end())
                continue;
            handledPacks.push_back(pack);
        }
        XMLList.Clear();
        UserXMLList.Clear();
        BlockList.Clear();
        bool endRun = false;
        [&] {
            AddReportHeader();
            AddRaportLine("<b><u>Zainicjowano tworzenie danych zeznania: " + form->ShortCaption() +
                          (testRun ? " do <font color=\"Red\">TESTOWEGO</font> systemu "
                                     "e-Deklaracje.</u></b>"
                                   : " do systemu e-Deklaracje.</u></b>"));
            std::string xml, userXml, attachments;
            bool userBreak = false;
            bool ok = false;
            {
                const lib::WaitCursorScope hourglass;
                ok = FDataXSDXML->GenerateXML(
                    false, Silent, xml, userXml, attachments, userBreak,
                    [this](formmodel::TDataXSDXML*, bool isLocal) { GenerateStarted(isLocal); },
                    [this](formmodel::TDataXSDXML*, bool isLocal) { GenerateFinished(isLocal); });
            }
            if (!ok) {
                if (FDataXSDXML->ListaBledowXML().Count() > 0) {
                    ReportXMLErrors(Send, form);
                    if (FShowRaport) lib::ShowRaport();
                }
                endRun = true;
                return;
            }
            TakeGeneratedXML(xml, userXml, XMLList, UserXMLList);
            if (FDataXSDXML->ListaBledowXML().Count() > 0) {
                ReportXMLErrors(Send, form);
                if (FShowRaport) lib::ShowRaport();
                endRun = true;
                return;
            }
            if (!Send) return;

            AddRaportLine("Trwa podpisywanie danych i wysyłanie.");
            if (!ChooseSigningMode(form, XMLList, UserXMLList, BlockList)) {
                endRun = true;
                return;
            }
            std::string ref, statusTx, reply;
            const std::string title = form->UserShortCaption();
            bool done = binding->WizardExecute(XMLList.Text(), attachments, ref, statusTx,
                                               BlockList.Count() > 0, reply, title);
            if (!done && binding->NewWizard(false) && !ref.empty() && ref[0] != '?') done = true;
            if (done) {
                FBylaPoprawnaWysylkaLubSprawdzanieStatusu = true;
                // The new row joins the form's own log, whatever the grid showed before.
                OdczytajDaneZPolaEDeklaracje(form);
                TLogRow row;
                row.DataCzas = platform::GetClock().Now();
                row.TEST = testRun;
                row.Identyfikator = ref;
                row.StatusTx = statusTx;
                row.XML = StripAuthorizationData(UserXMLList.Text());
                AppendLogRow(row);
                DBGrid1.tab_stop = Data.RecordCount() > 1;
                ZapiszDaneDoPolaEDeklaracje(form);
                if (ref.empty()) {
                    AddRaportLine(
                        "Wystąpił nieznany problem z wysyłką danych. Brak identyfikatora "
                        "danych.<br>Prawdopodobnie należy powtórzyć wysłanie danych");
                    AddRaportLine("Status po wysłaniu dokumentu: \"" + statusTx + "\"");
                    AddRaportLine("Pełna odpowiedź z serwera e-Deklaracje: \"" +
                                  DecodeReplyText(reply) + "\"");
                    Box("Wystąpił nieznany problem z wysyłką danych. Brak identyfikatora "
                        "danych.\n\nPrawdopodobnie należy powtórzyć wysłanie danych.",
                        sendCaption, ui::kMbIconError);
                } else {
                    int status = 0;
                    std::string text, errors;
                    if (!OdczytajStatus(binding, ref, status, text, errors)) {
                        AddRaportLine(
                            "<b><font color=\"Red\">Wystąpił nieznany błąd w czasie "
                            "odczytywania numeru statusu !</font></b>");
                        Box("Wystapił nieznany błąd w czasie odczytywania numeru statusu !",
                            sendCaption, ui::kMbIconInformation);
                    }
                }
                FBylaTransmisja = true;
            } else if (ref.empty() && statusTx.empty()) {
                AddRaportLine(
                    "<b><font color=\"Red\">Wysłanie danych zostało przerwane!</font></b>");
                Box("Wysłanie zeznania " + Quoted(form->ShortCaption()) + " zostało przerwane!",
                    sendCaption, ui::kMbIconError);
                endRun = true;
                return;
            } else {
                AddRaportLine(
                    "<b><font color=\"Red\">Wysłanie danych zeznania nie powiodło się "
                    "!</font></b>");
                if (index + 1 < List.size()) {
                    if (Box("Wysłanie zeznania " + Quoted(form->ShortCaption()) +
                                " nie powiodło się !\n\nCzy kontynuować wysłanie kolejnych zeznań "
                                "?",
                            sendCaption, ui::kMbYesNo | ui::kMbIconError) == ui::MsgResult::No) {
                        endRun = true;
                        return;
                    }
                } else {
                    Box("Wysłanie zeznania " + Quoted(form->ShortCaption()) + " nie powiodło się !",
                        sendCaption, ui::kMbIconError);
                }
            }
            AddRaportLine("<b><u>KONIEC wysyłania danych zeznania: " + form->ShortCaption() +
                          (testRun ? " do <font color=\"Red\">TESTOWEGO</font> systemu "
                                     "e-Deklaracje.</u></b>"
                                   : " do systemu e-Deklaracje.</u></b>"));
        }();
        // The declaration stays UTF-8 bytes; the host boundary turns it into text.
        Result.push_back(XMLList.Text());
        if (endRun) break;
    }

    if (!Send) {
        AddRaportLine("");
        AddRaportLine("<b>Dane XML:</b>");
        AddRaportLine("");
        AddRaportLine(EscapeForHtml(StripAuthorizationData(UserXMLList.Text())));
        AddRaportLine("");
        AddRaportLine("<b>Koniec danych XML.</b>");
        if (FDataXSDXML->ListaBledowXML().Count() > 0)
            AddRaportLine("<b>!!! Spis błędów znajduje się powyżej danych XML. !!!</b>");
        AddRaportLine("");
    }
    FDataXSDXML->ListaBledowXML().Clear();
    FDataXSDXML->ListaInfoXML().Clear();
    FEDeklaracje[testRun ? 1 : 0].reset();
    FListaPominietych.clear();
}

void TSelectFormulToSend_Form::SetBezPakietowZbiorczych(bool Value) {
    for (ui::TreeNode* node : ListBox1.AllNodes())
        reinterpret_cast<TFormulData*>(node->data)->SetBezPakietowZbiorczych(Value);
}

void TSelectFormulToSend_Form::b_WyslijClick(ui::Control* Sender) {
    std::string sender = Sender == &b_Wyslij ? "b_Wyslij" : FSendSender;
    if (sender == "b_Wyslij" && ListBox1.Count() > 1) {
        ui::MenuItem& allZ = *PopupMenu1.Find("m_SendAllZ");
        ui::MenuItem& send = *PopupMenu1.Find("m_Send");
        ui::MenuItem& allNoZ = *PopupMenu1.Find("m_SendAllNoZ");
        if (!(SelectedForm() && !allZ.enabled)) {
            const int enabledCount = int(allZ.enabled) + int(send.enabled) + int(allNoZ.enabled);
            if (enabledCount > 1 || allZ.enabled) {
                b_WyslijMenu.Click();
                return;
            }
            if (send.enabled)
                sender = "m_Send";
            else if (allNoZ.enabled)
                sender = "m_SendAllNoZ";
            else
                return;
        }
    } else if (sender == "b_Wyslij" && ListBox1.Count() == 1) {
        ListBox1.Select(ListBox1.NodeAt(0));
    }
    const bool sendAll = sender == "m_SendAllZ" || sender == "m_SendAllNoZ" ||
                         sender == "menu_WyslijWszystkieZ" || sender == "menu_WyslijWszystkieNoZ";
    if (!sendAll && !SelectedForm()) {
        Box("Proszę z listy wybrać dokument do wysłania!", "UWAGA!", ui::kMbIconWarning);
        return;
    }
    if (!TestWarunkowPoczatkowych()) return;
    if (!ToJestKorektaZeznania && OnGetTerminRozliczenia && FCurrentForm) {
        const platform::TDateTime termin = OnGetTerminRozliczenia(FCurrentForm);
        const platform::TDateTime today = platform::DateOf(platform::GetClock().Now());
        if (termin > 0 && platform::DateOf(termin) == today) {
            const std::string text =
                "Dzisiaj (" + platform::FormatDateTime("dddddd", today) +
                ") mija termin składania dokumentu! W systemie e-Deklaracje za datę złożenia "
                "zeznania uważa się datę wydania Urzędowego Potwierdzenia Odbioru.\n"
                "Na wydanie \"UPO\" system e-Deklaracje ma 24 godziny. Może okazać się, że nie "
                "zostanie wydane w terminie!\n"
                "Proszę rozwazyć wysłanie Pocztą Polską papierowej wersji zeznania.\n\n"
                "Czy wysłać dane do systemu e-Deklaracje?";
            if (Box(text, "UWAGA!", ui::kMbYesNo | ui::kMbIconQuestion) == ui::MsgResult::No)
                return;
        }
    }
    if (sender == "m_SendAllNoZ" || sender == "menu_WyslijWszystkieNoZ")
        SetBezPakietowZbiorczych(true);
    if (sendAll) {
        TFormulEntries all;
        for (ui::TreeNode* node : ListBox1.AllNodes()) {
            TFormulData* form = reinterpret_cast<TFormulData*>(node->data);
            if (form->MDID().empty()) all.push_back({form->UserShortCaption(), form});
        }
        std::vector<std::pair<TFormulData*, std::string>> result;
        TworzXMLe(true, all, result, nullptr, false);
    } else {
        FDataXSDXML->SetIsOrgValue(true);
        if (FDataXSDXML->IsCreationXML()) {
            FDataXSDXML->Terminate();
            b_Wyslij.enabled = false;
            b_WyslijMenu.enabled = false;
            MenuTimer.SetEnabled(true);
        } else {
            TFormulData* form = SelectedForm();
            FFormulList = {{form->UserShortCaption(), form}};
            ZapiszDaneDlaORDZU(form);
            std::vector<std::string> result;
            TworzXML(true, FFormulList, false, result);
            OdczytajDaneDlaORDZU(form);
        }
    }
    SetBezPakietowZbiorczych(false);
}

}  // namespace qo::library
