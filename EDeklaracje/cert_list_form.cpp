/*
 * Runs the dialog that ends in one of two results: a chosen certificate, or a set of typed
 * authorization data. SetSignDataEDeklaracje fills the controls from the list, key and exit
 * handlers tidy the input while the user types, and Button1Click checks it and writes the result
 * back. The active page decides which result is taken, and writing one clears the other in the
 * list. Parsing and display share the same default format settings, so text written by the dialog
 * can be read back by it.
 */
#include "EDeklaracje/cert_list_form.h"

#include <cctype>
#include <vector>

#include "EDeklaracje/cert_list.h"
#include "lib/message_boxes.h"
#include "lib/pesel_nip.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/float_format.h"
#include "platform/format_settings.h"
#include "platform/text_trim.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::edeklaracje {
namespace ui = platform::ui;

namespace {

const platform::FormatSettings& UserFormat() { return platform::DefaultFormatSettings(); }

std::string Trimmed(const std::string& text) { return platform::Trim(text); }

// The key arrives by reference, and setting it to 0 cancels it.
void Swallow(char32_t& ch) {
    ch = 0;
    ui::App().GetBackend().Beep();
}

bool IsDigit(char32_t ch) { return ch >= '0' && ch <= '9'; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// A run of the same letter counts once, and any character other than d, m or y turns into the
// separator. With "-" as separator, "yyyy-MM-dd" gives "rok-miesiąc-dzień".
std::string NullDateText(const std::string& ShortDateFormat, char DateSeparator) {
    std::string out;
    for (size_t i = 0; i < ShortDateFormat.size(); ++i) {
        const char c = ShortDateFormat[i];
        if (i > 0 && c == ShortDateFormat[i - 1]) continue;
        switch (std::tolower(static_cast<unsigned char>(c))) {
            case 'd':
                out += "dzień";
                break;
            case 'm':
                out += "miesiąc";
                break;
            case 'y':
                out += "rok";
                break;
            default:
                out += DateSeparator;
                break;
        }
    }
    return out;
}

// The members are references to controls made by Add. They are initialized in the order of their
// declaration in the class, so a parent such as PageControl1 must be declared before the controls
// placed on it.
TCertList_Form::TCertList_Form(ui::Window* AOwner)
    : ui::Window("TCertList_Form"),
      PageControl1(Add<ui::PageControl>("PageControl1")),
      tsCert(Add<ui::TabSheet>("tsCert", &PageControl1)),
      Panel1(Add<ui::Panel>("Panel1", &tsCert)),
      ListBox1(Add<ui::ListBox>("ListBox1", &tsCert)),
      Splitter1(Add<ui::Splitter>("Splitter1", &tsCert)),
      Panel2(Add<ui::Panel>("Panel2", &tsCert)),
      Memo1(Add<ui::Memo>("Memo1", &Panel2)),
      Splitter2(Add<ui::Splitter>("Splitter2", &Panel2)),
      Memo2(Add<ui::Memo>("Memo2", &Panel2)),
      tsAuthData(Add<ui::TabSheet>("tsAuthData", &PageControl1)),
      eNIPPesel(Add<ui::Edit>("eNIPPesel", &tsAuthData)),
      eImie(Add<ui::Edit>("eImie", &tsAuthData)),
      eNazwisko(Add<ui::Edit>("eNazwisko", &tsAuthData)),
      eDataUrodzenia(Add<ui::Edit>("eDataUrodzenia", &tsAuthData)),
      eKwota(Add<ui::Edit>("eKwota", &tsAuthData)),
      Panel4(Add<ui::Panel>("Panel4")),
      Button1(Add<ui::Button>("Button1", &Panel4)),
      Button2(Add<ui::Button>("Button2", &Panel4)) {
    owner = AOwner;
    caption = "Wybór certyfikatu do podpisania danych";
    client_width = 602;
    client_height = 360;
    position = ui::Position::OwnerFormCenter;
    border_icons = {true, false, false};

    PageControl1.align = ui::Align::Client;
    PageControl1.AddPage(tsCert);
    PageControl1.AddPage(tsAuthData);
    tsCert.caption = "Lista dostępnych &certyfikatów";
    Panel1.caption = "  Lista dostępnych certyfikatów:";
    Panel1.align = ui::Align::Top;
    Panel1.visible = false;
    ListBox1.align = ui::Align::Client;
    Splitter1.align = ui::Align::Bottom;
    Panel2.align = ui::Align::Bottom;
    Panel2.height = 135;
    Memo1.align = ui::Align::Left;
    Memo1.width = 290;
    Splitter2.align = ui::Align::Left;
    Memo2.align = ui::Align::Client;
    for (ui::Memo* memo : {&Memo1, &Memo2}) {
        memo->read_only = true;
        memo->scroll_vertical = true;
        memo->scroll_horizontal = true;
    }
    tsAuthData.caption = "&Dane autoryzujące";
    eNIPPesel.caption = "&NIP lub Pesel";
    eImie.caption = "Pierwsze &imię";
    eNazwisko.caption = "&Nazwisko";
    eDataUrodzenia.caption = "&Data urodzenia";
    eKwota.caption = "&Kwota";
    eKwota.font_size = 15;
    Panel4.align = ui::Align::Bottom;
    Panel4.height = 41;
    Button1.caption = "Wybierz";
    Button1.default_button = true;
    // The button carries OK by itself; Button1Click has to set the result to None when the input
    // is not acceptable.
    Button1.modal_result = ui::ModalResult::OK;
    Button2.caption = "Anuluj";
    Button2.cancel_button = true;
    Button2.modal_result = ui::ModalResult::Cancel;
    // Runs after all controls have been added, so that none is left out.
    for (ui::Control* c : Controls()) c->font_name = "Tahoma";

    ListBox1.on_click = [this](ui::ListBox&) { ListBox1Click(); };
    // A double click goes through the button, so it meets the same checks as pressing "Wybierz".
    ListBox1.on_dbl_click = [this](ui::ListBox&) { Button1.Click(); };
    Button1.on_click = [this](ui::Button&) { Button1Click(); };
    eDataUrodzenia.on_key_press = [this](ui::Edit&, char32_t& ch) { eDataUrodzeniaKeyPress(ch); };
    eDataUrodzenia.on_exit = [this](ui::Control&) { eDataUrodzeniaExit(); };
    eKwota.on_key_press = [this](ui::Edit&, char32_t& ch) { eKwotaKeyPress(ch); };
    eKwota.on_exit = [this](ui::Control&) { eKwotaExit(); };
    // Must follow the caption assignments above, because FormCreate appends the format hints to
    // those captions.
    FormCreate();
    // The authorization page starts hidden until a caller turns it on.
    SetAuthDataShow(false);
}

void TCertList_Form::FormCreate() {
    const platform::FormatSettings& f = UserFormat();
    FZeroTx = std::string("zł") + f.DecimalSeparator + "gr";
    eKwota.caption += " (" + FZeroTx + ")";
    FNullDateTx = NullDateText(f.ShortDateFormat, f.DateSeparator);
    eDataUrodzenia.caption += "\r\n" + FNullDateTx;
}

void TCertList_Form::SetAuthDataShow(bool Value) {
    tsAuthData.tab_visible = Value;
    // A hidden page must not stay active, or Button1Click would go on checking fields the user
    // cannot see.
    if (!Value && PageControl1.ActivePage() == &tsAuthData) PageControl1.SetActivePage(&tsCert);
}

// The list is borrowed and must stay alive while the dialog uses it. Null empties the list box and
// detaches the dialog.
void TCertList_Form::SetSignDataEDeklaracje(TCertList* Value) {
    FSignDataEDeklaracje = Value;
    ListBox1.BeginUpdate();
    ListBox1.Clear();
    if (Value) {
        std::vector<std::string> lines;
        Value->GetCertificationList(lines);
        for (std::string& line : lines) ListBox1.Add(std::move(line));
    }
    ListBox1.EndUpdate();
    // Incomplete authorization data fill nothing in, and the edit boxes keep their present text.
    if (!Value || Value->AuthData().IsEmpty()) return;
    const TAuthData& a = Value->AuthData();
    // One box serves both identifiers; NIP is shown when both are set.
    eNIPPesel.SetText(a.FNIP.empty() ? a.FPESEL : a.FNIP);
    eImie.SetText(a.FImie);
    eNazwisko.SetText(a.FNazwisko);
    eDataUrodzenia.SetText(platform::DateToStr(a.FDataUrodzenia, UserFormat()));
    eKwota.SetText(platform::CurrToStr(a.FKwota, UserFormat()));
}

void TCertList_Form::ListBox1Click() {
    const int i = ListBox1.ItemIndex();
    // List box lines stand in the order of the certificates, so the line index serves as the
    // certificate index. The upper bound guards against a list that has shrunk since the box was
    // filled.
    if (!FSignDataEDeklaracje || i < 0 || i >= FSignDataEDeklaracje->CertificateCount()) return;
    const TCert& cert = FSignDataEDeklaracje->GetCertificates(i);
    Memo1.SetText(cert.NameFull());
    Memo2.SetText(cert.IssuerFull());
}

// Common date separators are replaced by the user's own: with "." set, typing "1-2-2000" gives
// "1.2.2000". Backspace also arrives as a character and must be let through.
void TCertList_Form::eDataUrodzeniaKeyPress(char32_t& ch) {
    if (ch == ',' || ch == '-' || ch == '.' || ch == '/')
        ch = static_cast<unsigned char>(UserFormat().DateSeparator);
    else if (!IsDigit(ch) && ch != static_cast<char32_t>(ui::kVkBack))
        Swallow(ch);
}

// Rewrites a readable date in the standard form. Unreadable text stays as typed, and Button1Click
// reports it later.
void TCertList_Form::eDataUrodzeniaExit() {
    platform::TDateTime d = 0;
    if (platform::TryStrToDate(eDataUrodzenia.Text(), d, UserFormat()))
        eDataUrodzenia.SetText(platform::DateToStr(d, UserFormat()));
}

void TCertList_Form::eKwotaKeyPress(char32_t& ch) {
    const platform::FormatSettings& f = UserFormat();
    if (IsDigit(ch) || ch == static_cast<char32_t>(ui::kVkBack) ||
        ch == static_cast<unsigned char>(f.DecimalSeparator))
        return;
    // The thousand separator is a string that may take several bytes in UTF-8, such as a no-break
    // space, so the key is encoded before the comparison. The decimal separator is a single char
    // and is compared directly.
    std::string typed;
    platform::AppendUtf8(typed, ch);
    if (typed == f.ThousandSeparator) return;
    Swallow(ch);
}

void TCertList_Form::eKwotaExit() {
    platform::Currency amount;
    // Empty text stays empty instead of becoming zero, so that Button1Click can ask for an amount.
    if (eKwota.Text().empty() || !platform::TryStrToCurr(eKwota.Text(), amount, UserFormat()))
        return;
    // With a decimal comma, "1234,5" becomes "1234,50"; the pattern has no thousand separators.
    eKwota.SetText(platform::FormatFloat("0.00", amount.ToDouble(), UserFormat()));
}

// Shows the message, takes back the OK result so the dialog stays open, and puts the cursor in the
// field to correct.
void TCertList_Form::Refuse(const std::string& Text, ui::Control& Focus) {
    lib::AppMessageBox(Text, ui::App().title, 0);
    SetModalResult(ui::ModalResult::None);
    Focus.SetFocus();
}

void TCertList_Form::Button1Click() {
    // Any page other than the authorization page means a certificate is being chosen. Without a
    // selected line the dialog stays open and shows no message.
    if (PageControl1.ActivePage() != &tsAuthData) {
        const int i = ListBox1.ItemIndex();
        if (i < 0) {
            SetModalResult(ui::ModalResult::None);
            return;
        }
        if (FSignDataEDeklaracje) {
            FSignDataEDeklaracje->SetCertIndex(i);
            // Clears authorization data left from an earlier choice, so the list does not hold
            // both results.
            FSignDataEDeklaracje->SetAuthData(TAuthData());
        }
        return;
    }
    const platform::FormatSettings& f = UserFormat();
    // Values are trimmed first, so a field with only blanks counts as empty. The checks below
    // follow the order of the fields and stop at the first failure, and nothing is stored in the
    // list before they have all passed.
    const std::string number = Trimmed(eNIPPesel.Text());
    const std::string imie = Trimmed(eImie.Text());
    const std::string nazwisko = Trimmed(eNazwisko.Text());
    const std::string data = Trimmed(eDataUrodzenia.Text());
    const std::string kwota = Trimmed(eKwota.Text());
    const int kind = lib::GetIdNumberKind(number);
    platform::TDateTime born = 0;
    platform::Currency amount;
    if (number.empty()) return Refuse("Należy wpisać NIP lub Pesel.", eNIPPesel);
    // Kind 2 is stored as NIP and kind 3 as PESEL further down; other kinds must be stopped here,
    // since the later branch treats everything but 2 as PESEL.
    if (kind != 2 && kind != 3)
        return Refuse("Numeru " + number + " nie można rozpoznać ani jako NIP ani jako PESEL.",
                      eNIPPesel);
    if (imie.empty()) return Refuse("Należy wpisać pierwsze imię.", eImie);
    if (nazwisko.empty()) return Refuse("Należy wpisać nazwisko.", eNazwisko);
    if (data.empty()) return Refuse("Należy datę urodzenia.", eDataUrodzenia);
    if (!platform::TryStrToDate(data, born, f))
        return Refuse(
            "Tekstu " + Quoted(data) + " wpisanego jako datę urodzenia nie można rozpoznać.",
            eDataUrodzenia);
    if (kwota.empty())
        return Refuse("Należy wpisać kwotę. Jeśli kwota wynosi 0 zł należy wpisać 0.", eKwota);
    if (!platform::TryStrToCurr(kwota, amount, f))
        return Refuse("Tekstu " + Quoted(kwota) + " wpisanego jako kwotę nie można rozpoznać.",
                      eKwota);
    // Without a list the input is still checked, but there is nowhere to store it.
    if (!FSignDataEDeklaracje) return;
    // An index of -1 means no certificate, so Certyfikat returns null and the authorization data
    // are the only result.
    FSignDataEDeklaracje->SetCertIndex(-1);
    // Starting from a new object leaves the identifier that was not typed empty, even if the list
    // held one before.
    TAuthData a;
    if (kind == 2)
        a.SetNIP(number);
    else
        a.SetPESEL(number);
    a.SetImie(imie);
    a.SetNazwisko(nazwisko);
    a.SetDataUrodzenia(born);
    a.SetKwota(amount);
    FSignDataEDeklaracje->SetAuthData(a);
}

}  // namespace qo::edeklaracje
