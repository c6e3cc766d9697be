#include "library/edit_podpis_form.h"

#include <cctype>
#include <memory>
#include <stdexcept>

#include "formmodel/xml_text_helpers.h"
#include "lib/message_boxes.h"
#include "lib/pesel_nip.h"
#include "lib/shell.h"
#include "library/window_layouts.h"
#include "platform/float_format.h"
#include "platform/format_settings.h"
#include "platform/string_list.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"

namespace qo::library {
namespace ui = platform::ui;

namespace {

constexpr ui::Color kReadOnlyColor = 0xF7F7F7;

constexpr const char* kUPLNotice =
    "Jest wysyłane wspólne zeznanie małżonków. Należy pamiętać aby przynajmniej dzień "
    "wcześniej<br>\r\nw Urzędzie Skarbowym <u><b>zostało złożone upoważnienie UPL-1</b></u>,"
    "<br>\r\n(o ile wcześniej nie było złożone lub upoważnienie już nieobowiązuje).";

const platform::FormatSettings& UserFormat() { return platform::DefaultFormatSettings(); }

// The form model's date format.
platform::FormatSettings XmlDateFormat() {
    platform::FormatSettings f = platform::DefaultFormatSettings();
    f.ShortDateFormat = "yyyy-MM-dd";
    f.DateSeparator = '-';
    return f;
}

std::string ReplaceFirstNoCase(std::string text, const std::string& what, const std::string& by) {
    for (size_t i = 0; i + what.size() <= text.size(); ++i) {
        bool same = true;
        for (size_t j = 0; j < what.size() && same; ++j)
            same = std::tolower(static_cast<unsigned char>(text[i + j])) == what[j];
        if (same) return text.replace(i, what.size(), by);
    }
    return text;
}

std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

void OpenLinksWithShell(ui::HtmlView& view) {
    view.on_hot_spot_click = [](ui::HtmlView&, const std::string& url, const std::string&,
                                bool& handled) {
        lib::ShellOpen(url);
        handled = true;
    };
}

}  // namespace

std::string DatePattern(const std::string& ShortDateFormat, char DateSeparator) {
    std::string p = ReplaceFirstNoCase(ShortDateFormat, "yyyy", "RR");
    p = ReplaceFirstNoCase(p, "rr", "RRRR");
    for (char& c : p) {
        if (c == 'm') c = 'M';
        if (c == 'd') c = 'D';
        if (c != 'D' && c != 'M' && c != 'R') c = DateSeparator;
    }
    return p;
}

std::string NormalizeAmountText(const std::string& Text, char DecimalSeparator) {
    std::string t = WithoutBlanks(Text);
    int digits = 0;
    bool separatorSeen = false;
    for (size_t k = t.size(); k-- > 0;) {
        const char c = t[k];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else if (c == '.' || c == ',') {
            if (separatorSeen) {
                t[k] = ' ';
            } else {
                if (digits > 2) break;
                separatorSeen = true;
                t[k] = DecimalSeparator;
            }
        } else {
            break;
        }
    }
    return WithoutBlanks(t);
}

TEditPodpis_Form::TEditPodpis_Form(ui::Window* AOwner)
    : ui::Window("TEditPodpis_Form"),
      GroupBox1(Add<ui::GroupBox>("GroupBox1")),
      b_WyslijZPodpisem(Add<ui::Button>("b_WyslijZPodpisem", &GroupBox1)),
      l_UPL1(Add<ui::HtmlView>("l_UPL1", &GroupBox1)),
      GroupBox2(Add<ui::GroupBox>("GroupBox2")),
      BitBtn1(Add<ui::Button>("BitBtn1", &GroupBox2)),
      l_UPL2(Add<ui::HtmlView>("l_UPL2", &GroupBox2)),
      HtmlLabel1(Add<ui::HtmlView>("HtmlLabel1", &GroupBox2)),
      gbDaneAutoryzacyjne(Add<ui::GroupBox>("gbDaneAutoryzacyjne", &GroupBox2)),
      eNIP(Add<ui::Edit>("eNIP", &gbDaneAutoryzacyjne)),
      ePESEL(Add<ui::Edit>("ePESEL", &gbDaneAutoryzacyjne)),
      eImie(Add<ui::Edit>("eImie", &gbDaneAutoryzacyjne)),
      eNazwisko(Add<ui::Edit>("eNazwisko", &gbDaneAutoryzacyjne)),
      lDataUr(Add<ui::Label>("lDataUr", &gbDaneAutoryzacyjne)),
      eDataUr(Add<ui::DateEdit>("eDataUr", &gbDaneAutoryzacyjne)),
      _eDataUr(Add<ui::Edit>("_eDataUr", &gbDaneAutoryzacyjne)),
      Label1(Add<ui::Label>("Label1", &gbDaneAutoryzacyjne)),
      e_Kwota(Add<ui::DBEdit>("e_Kwota", &gbDaneAutoryzacyjne)),
      b_KwotaPop(Add<ui::Button>("b_KwotaPop", &gbDaneAutoryzacyjne)),
      l_KwotaPop(Add<ui::HtmlView>("l_KwotaPop", &gbDaneAutoryzacyjne)),
      BitBtn3(Add<ui::Button>("BitBtn3")) {
    owner = AOwner;
    caption = "Wysyłanie zeznania";
    border_style = ui::BorderStyle::Dialog;
    position = ui::Position::ScreenCenter;

    GroupBox1.caption = " Wyślij z podpisem kwalifikowanym ";
    b_WyslijZPodpisem.caption = "&Wyślij z podpisem >>";
    b_WyslijZPodpisem.modal_result = ui::ModalResult::OK;
    GroupBox2.caption = " Wyślij bez podpisu ";
    BitBtn1.caption = "Wyślij &bez podpisu >>";
    BitBtn1.modal_result = ui::ModalResult::OK;
    for (ui::HtmlView* notice : {&l_UPL1, &l_UPL2}) {
        notice->LoadFromString(kUPLNotice);
        OpenLinksWithShell(*notice);
    }
    HtmlLabel1.default_background = ui::kClWhite;
    HtmlLabel1.default_font_name = "Arial";
    HtmlLabel1.default_font_size = 10;
    HtmlLabel1.pre_font_name = "Courier New";
    gbDaneAutoryzacyjne.caption = "Dane autoryzacyjne";
    const std::pair<const char*, const char*> labels[] = {
        {"Label2", "NIP"}, {"Label3", "PESEL"}, {"Label4", "Imię"}, {"Label5", "Nazwisko"}};
    for (const auto& [name, text] : labels)
        Add<ui::Label>(name, &gbDaneAutoryzacyjne).caption = text;
    for (ui::Edit* e : {&eNIP, &ePESEL, &eImie, &eNazwisko}) {
        e->read_only = true;
        e->tab_stop = false;
        e->color = kReadOnlyColor;
    }
    lDataUr.caption = "Data urodzenia:";
    eDataUr.dialog_title = "Wybierz datę urodzenia";
    eDataUr.tab_stop = false;
    _eDataUr.read_only = true;
    _eDataUr.left = eDataUr.left;
    Label1.caption = "Kwota weryfikacyjna:";
    b_KwotaPop.caption = "&Szukaj";
    l_KwotaPop.LoadFromString(
        "Konieczne jest podanie <b>PRAWIDŁOWEJ</b> kwoty!<br>\r\nPoniżej opis:");
    BitBtn3.caption = "Anuluj wysyłanie";
    BitBtn3.cancel_button = true;
    BitBtn3.modal_result = ui::ModalResult::Cancel;
    PlaceEditPodpisControls(*this);

    auto kwota = std::make_unique<lib::TOrvikCurrencyField>("Kwota");
    kwota->display_format = "0.00";
    kwota->SetDecimal(2);
    DataKwota = kwota.get();
    Data.AddField(std::move(kwota));
    Data.Open();
    Data.Append();
    Data.Post();
    e_Kwota.Bind(&Data, "Kwota");

    _eDataUr.on_enter = [this](ui::Control&) {
        if (eDataUr.visible) eDataUr.SetFocus();
    };
    eDataUr.on_enter = [this](ui::Control&) { eDataUrEnter(); };
    eDataUr.on_exit = [this](ui::Control&) { eDataUrExit(); };
    auto dbChange = e_Kwota.on_change;
    e_Kwota.on_change = [this, dbChange](ui::Edit& e) {
        if (dbChange) dbChange(e);
        e_KwotaChange();
    };
    auto dbExit = e_Kwota.on_exit;
    e_Kwota.on_exit = [this, dbExit](ui::Control& c) {
        e_KwotaExit();
        if (dbExit) dbExit(c);
    };
    b_KwotaPop.on_click = [this](ui::Button&) { b_KwotaPopClick(); };
    BitBtn1.on_click = [this](ui::Button&) { BitBtn1Click(); };
    SetWspolneZeznanie(false);
}

TEditPodpis_Form::~TEditPodpis_Form() = default;

void TEditPodpis_Form::SetWspolneZeznanie(bool Value) {
    FWspolneZeznanie = Value;
    l_UPL1.visible = Value;
    l_UPL2.visible = Value;
}

void TEditPodpis_Form::SetDaneAutoryzujace(const std::string& Value) {
    FDaneAutoryzujace = Value;
    platform::StringList lines;
    lines.SetText(Value);
    auto value = [&](const char* name) {
        return formmodel::NormalizeWhiteSpace(lines.Values(name), true);
    };
    eNIP.SetText(value("NIP"));
    ePESEL.SetText(value("PESEL"));
    eNazwisko.SetText(value("NAZWISKO"));
    eImie.SetText(value("IMIE1"));
    std::optional<platform::TDateTime> born;
    platform::TDateTime d = 0;
    if (platform::TryStrToDate(lines.Values("DATAUR"), d, XmlDateFormat())) born = d;
    if (!born && !ePESEL.Text().empty()) {
        d = lib::PeselToBirthDate(ePESEL.Text());
        if (d != 0) born = d;
    }
    eDataUr.date = born;
    eDataUr.visible = !born;
    eDataUr.SetTextSilently(born ? platform::DateToStr(*born, UserFormat()) : std::string());
    ShowDateOverlay();
}

void TEditPodpis_Form::ShowDateOverlay() {
    if (eDataUr.date && !eDataUr.visible) {
        _eDataUr.SetTextSilently(platform::DateToStr(*eDataUr.date, UserFormat()));
        _eDataUr.color = kReadOnlyColor;
        _eDataUr.tab_stop = false;
        _eDataUr.visible = true;
        return;
    }
    _eDataUr.SetTextSilently(eDataUr.date ? platform::DateToStr(*eDataUr.date, UserFormat())
                                          : std::string());
    _eDataUr.color = eDataUr.date ? kReadOnlyColor : ui::kClWindow;
    _eDataUr.tab_stop = !eDataUr.date;
    _eDataUr.visible = !eDataUr.Focused();
}

void TEditPodpis_Form::DoShow() {
    ui::Window::DoShow();
    b_KwotaPop.visible = static_cast<bool>(FKwotaPop);
    l_KwotaPop.left = FKwotaPop ? b_KwotaPop.left + b_KwotaPop.width + 15 : b_KwotaPop.left;
}

void TEditPodpis_Form::eDataUrEnter() {
    _eDataUr.visible = false;
    if (eDataUr.date) return;
    const platform::FormatSettings& f = UserFormat();
    eDataUr.SetTextSilently(DatePattern(f.ShortDateFormat, f.DateSeparator));
    eDataUr.SelectAll();
}

void TEditPodpis_Form::eDataUrExit() {
    const platform::FormatSettings& f = UserFormat();
    std::string typed;
    for (char c : eDataUr.Text())
        if (c != ' ' && c != 'D' && c != 'M' && c != 'R' && c != f.DateSeparator) typed += c;
    eDataUr.date.reset();
    if (!typed.empty()) {
        platform::TDateTime d = 0;
        if (!platform::TryStrToDate(eDataUr.Text(), d, f))
            throw std::runtime_error("Tekst: \"" + eDataUr.Text() + "\" nie jest prawidłową datą.");
        eDataUr.date = d;
    }
    _eDataUr.visible = true;
    _eDataUr.SetTextSilently(eDataUr.date ? platform::DateToStr(*eDataUr.date, f) : std::string());
}

void TEditPodpis_Form::e_KwotaChange() {
    if (FNormalizing) return;
    const std::string normal = NormalizeAmountText(e_Kwota.Text(), UserFormat().DecimalSeparator);
    if (normal == e_Kwota.Text()) return;
    FNormalizing = true;
    e_Kwota.SetText(normal);
    FNormalizing = false;
}

void TEditPodpis_Form::e_KwotaExit() {
    const std::string text = e_Kwota.Text();
    double value = 0;
    if (text.empty() || platform::TryStrToFloat(text, value, UserFormat())) return;
    ui::App().GetBackend().Beep();
    throw std::runtime_error("Tekst: \"" + text + "\" nie jest prawidłową kwotą.");
}

void TEditPodpis_Form::b_KwotaPopClick() {
    if (!FKwotaPop) return;
    QO_Currency amount = 0;
    if (!FKwotaPop->lpVtbl->GetKwotaPop(FKwotaPop.get(), 0, &amount)) return;
    try {
        Data.Edit();
        DataKwota->SetAsCurrency(static_cast<double>(amount) / 10000.0);
        Data.Post();
    } catch (const std::exception&) {
        // A record that cannot take the amount keeps the one it had.
    }
}

void TEditPodpis_Form::Refuse(const std::string& Text, ui::Control& Focus) {
    lib::AppMessageBox(Text, "UWAGA!", ui::kMbIconError);
    SetModalResult(ui::ModalResult::None);
    Focus.SetFocus();
}

void TEditPodpis_Form::BitBtn1Click() {
    if (e_Kwota.Focused() && !BitBtn1.SetFocus()) {
        SetModalResult(ui::ModalResult::None);
        return;
    }
    const platform::TDateTime earliest = platform::EncodeDate(1900, 1, 1);
    if (!eDataUr.date) {
        Refuse("Proszę o wpisanie daty urodzenia podatnika", eDataUr);
    } else if (*eDataUr.date < earliest) {
        Refuse("Data urodzenia nie może być wcześniejsza od " +
                   platform::DateToStr(earliest, UserFormat()) + ".",
               eDataUr);
    } else if (DataKwota->IsNull()) {
        Refuse(
            "Proszę o wpisanie kwoty z zeszłorocznego zeznania lub 0 jeśli zeznanie nie było "
            "składane.",
            e_Kwota);
    } else {
        bezPodpisu = true;
    }
}

}  // namespace qo::library
