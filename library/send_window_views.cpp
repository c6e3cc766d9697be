#include <filesystem>
#include <set>

#include "lib/html_form.h"
#include "lib/report.h"
#include "lib/shell.h"
#include "lib/wait_cursor.h"
#include "library/bstr.h"
#include "library/info_form.h"
#include "library/send_window.h"
#include "platform/codepage.h"
#include "platform/module_paths.h"
#include "platform/resource_table.h"
#include "platform/text_case.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::library {

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPreviewChars = 1000000;

// Case-blind, first spelling kept.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return platform::AnsiUpperCase(a) < platform::AnsiUpperCase(b);
    }
};

void AddDigxFiles(const fs::path& folder, std::set<std::string, NoCaseLess>& names) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (platform::SameText(p.extension().string(), ".digx"))
            names.insert(p.filename().string());
    }
}

// The first "n" characters of UTF-8 text.
std::string FirstChars(const std::string& text, std::size_t n, bool& cut) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == n) {
            cut = true;
            return text.substr(0, i);
        }
    }
    cut = false;
    return text;
}

}  // namespace

std::vector<std::string> ListDefinitionFiles(const fs::path& HostDir,
                                             const std::vector<std::string>& ResourceNames) {
    std::set<std::string, NoCaseLess> names;
    AddDigxFiles(HostDir, names);
    AddDigxFiles(HostDir / "DigX", names);
    for (const std::string& name : ResourceNames) {
        if (name.size() > 5 && platform::AnsiUpperCase(name.substr(name.size() - 5)) == "_DIGX")
            names.insert(name.substr(0, name.size() - 5) + ".DIGX");
    }
    return {names.begin(), names.end()};
}

void TSelectFormulToSend_Form::BuildMenus() {
    const auto radio = [](ui::MenuItem& item, int group) -> ui::MenuItem& {
        item.radio_item = true;
        item.auto_check = true;
        item.group_index = group;
        return item;
    };
    const auto send = [this](const char* sender) {
        return [this, sender](ui::MenuItem&) {
            FSendSender = sender;
            b_WyslijClick(nullptr);
        };
    };
    auto& p = PopupMenu1.Items();
    radio(p.Add("m_Send", "Wyślij do e-Deklaracje"), 2).on_click = send("m_Send");
    radio(p.Add("m_SendAllZ", "Wyślij wszystkie i scalaj w dok. zbiorcze jeśli to możliwe"), 2)
        .on_click = send("m_SendAllZ");
    radio(p.Add("m_SendAllNoZ", "Wyślij wszystkie osobno"), 2).on_click = send("m_SendAllNoZ");
    p.Add("PokazDane_menu", "Tylko pokaż dane XML").on_click = [this](ui::MenuItem&) {
        PokazDane_menuClick();
    };
    p.Add("PokazDaneWFormularzach_menu", "Tylko pokaż dane XML w formularzach").on_click =
        [this](ui::MenuItem&) { PokazDaneWFormularzach_menuClick(); };
    p.AddSeparator("N5");
    p.Add("Pomoc1", "Pomoc").on_click = [this](ui::MenuItem&) { menu_PomocClick(); };

    auto& u = menuUPO.Items();
    auto& own = radio(u.Add("WydrukWlasnyUPO_menu", "Wydruk własny \"UPO\""), 1);
    own.visible = false;
    own.on_click = [this](ui::MenuItem&) { WydrukWlasnyUPO_menuClick(); };
    radio(u.Add("otworzUPO_menu", "Skopiuj identyfikator i otwórz stronę z \"UPO\""), 1).on_click =
        [this](ui::MenuItem&) { b_UPOPrintClick(false); };
    radio(u.Add("KopiujDoSchowka_menu", "Tylko skopiuj identyfikator do \"schowka\"."), 1)
        .on_click = [this](ui::MenuItem&) { KopiujDoSchowka_menuClick(); };
    u.AddSeparator("N6");
    u.Add("mXMLView", "Podgląd wysłanych danych w formularzu").on_click = [this](ui::MenuItem&) {
        mXMLViewClick();
    };

    auto& m = MainMenu1.Items().Add("Menu1", "Menu");
    m.Add("menu_Wylij", "Wyślij wybrane dane do e-Deklaracji").on_click = send("menu_Wylij");
    m.Add("menu_WyslijWszystkieZ", "Wyślij wszystkie osobno i zbiorczo jeśli to możliwe").on_click =
        send("menu_WyslijWszystkieZ");
    m.Add("menu_WyslijWszystkieNoZ", "Wyślij wszystkie osobno");
    m.Add("menu_TrybTestowy", "Tryb testowy").on_click = [this](ui::MenuItem& item) {
        c_BramkaTestowa.Click();
        item.SetChecked(c_BramkaTestowa.Checked());
    };
    m.Add("menu_TylkopokadaneXML", "Tylko pokaż dane XML").on_click = [this](ui::MenuItem&) {
        PokazDane_menuClick();
    };
    m.Add("menu_SprawdzStatus", "Ponownie sprawdź status").on_click = [this](ui::MenuItem&) {
        b_GetStatusClick();
    };
    m.Add("menu_PokaWiecej", "Pokaż więcej informacji o wysłanym zeznaniu").on_click =
        [this](ui::MenuItem&) { ShowDetailReport(); };
    m.Add("menu_Usun", "Usuń").on_click = [this](ui::MenuItem&) { DeleteRow(); };
    m.AddSeparator("N7");
    auto& ownMain = m.Add("menu_WydrukWlasnyUPO", "Wydruk własny UPO");
    ownMain.visible = false;
    ownMain.on_click = [this](ui::MenuItem&) { WydrukWlasnyUPO_menuClick(); };
    m.Add("menu_OtworzUPO", "Skopiuj identyfikator i otwórz stronę z \"UPO\"").on_click =
        [this](ui::MenuItem&) { b_UPOPrintClick(false); };
    m.Add("menu_KopiujDoSchowka", "Tylko skopiuj identyfikator do \"schowka\".").on_click =
        [this](ui::MenuItem&) { KopiujDoSchowka_menuClick(); };
    m.Add("menu_XMLView", "Podgląd wysłanych danych w formularzu").on_click =
        [this](ui::MenuItem&) { mXMLViewClick(); };
    m.AddSeparator("N8");
    m.Add("Historiaaktualizacjipobranienajnowszejwersjimoduu1",
          "Historia aktualizacji / pobranie najnowszej wersji modułu")
        .on_click = [this](ui::MenuItem&) {
        Historiaaktualizacjipobranienajnowszejwersjimoduu1Click();
    };
    m.Add("menu_ObsugiwaneModuly", "Spis dostępnych definicji formularzy").on_click =
        [this](ui::MenuItem&) { menu_ObsugiwaneModulyClick(); };
    m.Add("menu_Pomoc", "Pomoc").on_click = [this](ui::MenuItem&) { menu_PomocClick(); };
    m.Add("Oprogramie1", "O programie").on_click = [this](ui::MenuItem&) { Oprogramie1Click(); };
    m.AddSeparator("N9");
    m.Add("menu_Close", "Zamknij").on_click = [this](ui::MenuItem&) { b_Close.Click(); };
}

void TSelectFormulToSend_Form::PopupAtTopRight(ui::PopupMenu& Menu, ui::Control& Button) {
    // The headless model keeps controls in window coordinates; the window's origin is its
    // screen position.
    Menu.Popup({left + Button.left + Button.width, top + Button.top});
}

void TSelectFormulToSend_Form::FormResize() {
    DBGrid1.left = Panel2.left;
    DBGrid1.width = Panel2.width;
}

std::optional<TLogRow> TSelectFormulToSend_Form::CurrentRow() {
    const int current = Data.RecNo();
    const std::vector<TLogRow> rows = LogRows();
    if (current < 1 || current > static_cast<int>(rows.size())) return std::nullopt;
    return rows[static_cast<std::size_t>(current - 1)];
}

bool TSelectFormulToSend_Form::TestRowRefused(const TLogRow& Row) {
    if (!Row.TEST) return false;
    Box("Wskazane dane zostały wysłane do TESTOWEGO systemu e-Deklaracje.\nUrzędowe "
        "Potwierdzenie Odbioru można wydrukować wyłącznie dla danych wysłanych do zwykłego "
        "systemu e-Deklaracje.",
        "Drukowanie \"UPO\"", ui::kMbIconInformation);
    return true;
}

void TSelectFormulToSend_Form::b_UPOPrintClick(bool FromButton) {
    const TLogRow row = CurrentRow().value_or(TLogRow{});
    if (TestRowRefused(row)) return;
    if (FromButton) {
        ui::MenuItem& own = *menuUPO.Find("WydrukWlasnyUPO_menu");
        ui::MenuItem& copy = *menuUPO.Find("KopiujDoSchowka_menu");
        ui::MenuItem& open = *menuUPO.Find("otworzUPO_menu");
        if (own.enabled && own.visible) return WydrukWlasnyUPO_menuClick();
        if (copy.Checked()) return KopiujDoSchowka_menuClick();
        if (own.Checked() && !copy.Checked() && !open.Checked()) return WydrukWlasnyUPO_menuClick();
    }
    ui::App().GetBackend().SetClipboardText(row.Identyfikator);
    if (FromButton)
        Box("Program skopiował identyfikator do schowka Windows.\nPo otwarciu dokumentu \"UPO\" "
            "możesz wpisać identyfikator używając klawiszy kopiowania (CTRL + V)",
            "Drukowanie UPO", ui::kMbIconInformation);
    TEDeklaracje binding;
    binding.OpenUPO();
}

void TSelectFormulToSend_Form::WydrukWlasnyUPO_menuClick() {
    if (!FUPOPrint) {
        ui::App().ShowException("UPOPrint nie przekazany z aplikacji!");
        return;
    }
    const TLogRow row = CurrentRow().value_or(TLogRow{});
    if (TestRowRefused(row) || !CheckRowForReceipt()) return;
    QO_BSTR status = Utf8ToBstr(row.StatusNo ? std::to_string(*row.StatusNo) : std::string());
    QO_BSTR xml = Utf8ToBstr(row.XML);
    QO_BSTR upo = Utf8ToBstr(row.UPO);
    // Windows of the model have no handle of their own: the host gets the window it placed the
    // send window over.
    FUPOPrint->lpVtbl->UPOPrint(FUPOPrint.get(), static_cast<QO_HWND>(owner_handle), status, xml,
                                upo);
    qo_SysFreeString(status);
    qo_SysFreeString(xml);
    qo_SysFreeString(upo);
}

void TSelectFormulToSend_Form::KopiujDoSchowka_menuClick() {
    const TLogRow row = CurrentRow().value_or(TLogRow{});
    ui::App().GetBackend().SetClipboardText(row.Identyfikator);
    Box("Program skopiował identyfikator do schowka Windows.\nTeraz możesz otworzyć dokument "
        "\"UPO\" na stronie " +
            FPublicSiteAddress + " i wpisać identyfikator używając klawiszy kopiowania (CTRL + V)",
        "UPO", ui::kMbIconInformation);
}

bool TSelectFormulToSend_Form::CheckRowForReceipt() {
    const TLogRow row = CurrentRow().value_or(TLogRow{});
    const auto warn = [this](const char* text) {
        Box(text, "UWAGA!", ui::kMbIconInformation);
        return false;
    };
    if (row.XML.empty()) return warn("Brak danych XML.");
    const int status = row.StatusNo.value_or(0);
    if (status == 200) return true;
    if (status == 0) return warn("Te dane prawdopodobnie oczekują na wysyłkę.");
    if (status >= 300 && status <= 399)
        return warn("Te dane oczekują na weryfikację w systemie e-Deklaracje.");
    if (status >= 400) return warn("Te dane nie zostały przyjęte przez e-Deklaracje.");
    if (status < 200) return warn("Te dane nie zostały skutecznie wysłane.");
    return false;
}

void TSelectFormulToSend_Form::mXMLViewClick() {
    CheckRowForReceipt();
    const TLogRow row = CurrentRow().value_or(TLogRow{});
    if (!row.XML.empty()) ShowXMLPreview(row.XML);
}

void TSelectFormulToSend_Form::PokazDaneWFormularzach_menuClick() {
    TFormulEntries list;
    if (formmodel::TFormulData* form = SelectedForm())
        list.push_back({form->UserShortCaption(), form});
    FFormulList = list;
    std::vector<std::string> result;
    TworzXML(false, list, false, result);
    if (!result.empty()) ShowXMLPreview(result.front());
}

void TSelectFormulToSend_Form::PokazDane_menuClick() {
    TworzXML(false, true);
    lib::ShowRaport();
}

void TSelectFormulToSend_Form::ShowXMLPreview(const std::string& XML) {
    if (!FHTMLForm) {
        FHTMLForm = std::make_unique<lib::TForm_HTML>();
        FHTMLForm->on_release = [this](ui::Window&) { PreviewClosed(); };
    }
    const TLogRow row = CurrentRow().value_or(TLogRow{});
    FHTMLForm->HTML->OpenHTMLString(
        nullptr, "Proszę czekać. Trwa tworzenie widoku dla " + row.Identyfikator + ".", "");
    FHTMLForm->Show();
    FHTMLForm->BringToFront();
    if (!FXMLToHTML) {
        FXMLToHTML = std::make_unique<formmodel::TXMLToHTML>();
        FXMLToHTML->OnEndTransform = [this](void*, const std::string& html, const std::string& err,
                                            int count) { PreviewFinished(html, err, count); };
        FXMLToHTML->ValidateInData = true;
    }
    FXMLToHTML->Cancel();
    // The declaration is UTF-8 already; the preview shows it without the authorization data.
    std::string xml = XML;
    if (TEDeklaracje* binding = FRun->DajEDeklaracje(false)) {
        std::string without, block;
        if (binding->ExtractDaneAutoryzujace(XML, without, block)) xml = without;
    }
    FXMLToHTML->SetXML(xml);
    if (FXMLToHTML->ErrCount() == 0)
        FXMLToHTML->RunTransform("");
    else
        FHTMLForm->HTML->OpenHTMLString(nullptr, FXMLToHTML->ErrTx(), "");
}

void TSelectFormulToSend_Form::PreviewFinished(const std::string& _OutHtml,
                                               const std::string& ErrMsg, int ErrCount) {
    if (!FHTMLForm) {
        FHTMLForm = std::make_unique<lib::TForm_HTML>();
        FHTMLForm->on_release = [this](ui::Window&) { PreviewClosed(); };
    }
    if (ErrCount < 1) {
        bool cut = false;
        FLastHTML = FirstChars(_OutHtml, kMaxPreviewChars, cut);
        if (cut) FLastHTML += "... Zbyt dużo danych do wyświetlenia!";
    } else {
        FLastHTML = ErrMsg;
    }
    FHTMLForm->HTML->OpenHTMLString(nullptr, FLastHTML, "");
}

void TSelectFormulToSend_Form::PreviewClosed() {
    // Freed from the message queue, after the window's own event has ended.
    ui::App().Dispatch().Post([this] { FHTMLForm.reset(); });
}

void TSelectFormulToSend_Form::menu_PomocClick() {
    const lib::WaitCursorScope wait;
    // Only the library's and the host's folders, never the current one.
    for (const fs::path& folder : {platform::LibraryModulePath().parent_path(),
                                   platform::HostExecutablePath().parent_path()}) {
        std::error_code ec;
        const fs::path file = folder / FHelpDocument;
        if (fs::is_regular_file(file, ec)) {
            lib::ShellExecuteOpen(file.string());
            return;
        }
    }
}

void TSelectFormulToSend_Form::Oprogramie1Click() { ShowAboutBox(); }

void TSelectFormulToSend_Form::Historiaaktualizacjipobranienajnowszejwersjimoduu1Click() {
    lib::ShellExecuteOpen(FUpdatePageAddress);
}

void TSelectFormulToSend_Form::l_InfoUPLHyperLinkClick(const std::string& Link) {
    // The label has opened web and mail links itself already: one opening per click.
    if (Link.find("://") != std::string::npos ||
        platform::AnsiUpperCase(Link).find("MAILTO:") != std::string::npos)
        return;
    lib::ShellExecuteOpen(Link);
}

void TSelectFormulToSend_Form::menu_ObsugiwaneModulyClick() {
    AddRaportLine("<b>Lista dostępnych definicji formularzy:</b>");
    std::vector<std::string> resources;
    for (const QoResourceEntry& entry : platform::ModuleResources(nullptr))
        resources.emplace_back(entry.name);
    for (const std::string& name :
         ListDefinitionFiles(platform::HostExecutablePath().parent_path(), resources))
        AddRaportLine(fs::path(name).stem().string());
    AddRaportLine("<b>Koniec listy</b>");
}

}  // namespace qo::library
