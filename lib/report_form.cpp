#include "lib/report_form.h"

#include <fstream>
#include <stdexcept>

#include "lib/report.h"
#include "lib/send_mail.h"
#include "lib/shell.h"
#include "lib/window_layouts.h"
#include "platform/codepage.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"

namespace qo::lib {

namespace ui = platform::ui;

namespace {

constexpr unsigned kWmRaport = ui::kWmUser + 1;

}  // namespace

TechnicalSupportMailbox& SupportMailbox() {
    static TechnicalSupportMailbox mailbox;
    return mailbox;
}

Tform_Raport::Tform_Raport() : ui::Window("Tform_Raport") {
    name = "form_Raport";
    caption = "Raport";
    client_width = 424;
    client_height = 308;
    min_width = 440;

    PopupMenu1 = &Add<ui::PopupMenu>("PopupMenu1");
    HTMLViewer1 = &Add<ui::HtmlView>("HTMLViewer1");
    HTMLViewer1->align = ui::Align::Client;
    HTMLViewer1->default_background = ui::kClWhite;
    HTMLViewer1->default_font_name = "Arial";
    HTMLViewer1->default_font_size = 10;
    HTMLViewer1->pre_font_name = "Courier New";
    HTMLViewer1->history_max = 0;
    HTMLViewer1->on_stream_request = [this](ui::HtmlView&, const std::string&) {
        return std::optional<std::string>(MemoText());
    };
    // Report lines carry texts from outside: a link never navigates the view, and only the
    // shell helper (with its own list of allowed schemes) may open it.
    HTMLViewer1->on_hot_spot_click = [](ui::HtmlView&, const std::string& url, const std::string&,
                                        bool& handled) {
        handled = true;
        if (ui::IsRemoteAddress(url)) ShellOpen(url);
    };

    Panel2 = &Add<ui::Panel>("Panel2");
    Panel2->align = ui::Align::Bottom;
    Panel2->auto_size = true;
    Panel2->visible = false;
    Panel1 = &Add<ui::Panel>("Panel1");
    Panel1->align = ui::Align::Bottom;
    Panel1->height = 38;

    auto button = [this](const char* button_name, const char* text, const char* hint,
                         void (Tform_Raport::*action)()) {
        auto& b = Add<ui::Button>(button_name, Panel1);
        b.caption = text;
        b.hint = hint;
        b.on_click = [this, action](ui::Button&) { (this->*action)(); };
        return &b;
    };
    b_Zapisz = button("b_Zapisz", "&Zapisz", "Zapisuje do pliku cały tekst raportu",
                      &Tform_Raport::Zapisz);
    b_Kopiuj =
        button("b_Kopiuj", "&Kopiuj", "Kopiuje do schowka cały tekst lub wybraną jego część.",
               &Tform_Raport::Kopiuj);
    b_Drukuj = button("b_Drukuj", "&Drukuj", "Drukuje cały tekst raportu.", &Tform_Raport::Drukuj);
    b_WyslijRaport =
        button("b_WyslijRaport", "Wyślij",
               "Wysyła e-mailem do pomocy technicznej cały raport lub zaznaczoną część.",
               &Tform_Raport::WyslijRaport);

    auto& items = PopupMenu1->Items();
    items.Add("Zapiszdopliku1", "Zapisz do pliku").on_click = [this](ui::MenuItem&) { Zapisz(); };
    items.Add("Zapiszdoschowka1", "Zapisz do schowka").on_click = [this](ui::MenuItem&) {
        Kopiuj();
    };
    items.Add("Drukuj1", "Drukuj").on_click = [this](ui::MenuItem&) { Drukuj(); };
    items.Add("Wyslijraportpoczta1", "Wyslij raport pocztą").on_click = [this](ui::MenuItem&) {
        WyslijRaport();
    };
    items.AddSeparator("N1");
    items.Add("Zamknijraport1", "Zamknij raport").on_click = [this](ui::MenuItem&) { Close(); };

    PlaceReportControls(*this);

    SaveDialog1.kind = ui::FileDialogKind::Save;
    SaveDialog1.title = "Zapisz raport do pliku";
    SaveDialog1.default_ext = "HTML";
    SaveDialog1.filter = "Pliki html|*.html|Wszystkie pliki|*.*";
    SaveDialog1.overwrite_prompt = true;
    SaveDialog1.path_must_exist = true;
    SaveDialog1.owner = this;
    PrintDialog1.owner = this;

    Timer1 = &Add<ui::Timer>("Timer1", nullptr, 10);
    Timer1->on_timer = [this](ui::Timer& t) {
        t.SetEnabled(false);
        LoadViewer();
    };

    on_show = [this](ui::Window&) {
        show_hint = ui::App().show_hint;
        if (FPrintDefault) {
            PostMessage(kWmRaport, 2);
            FPrintDefault = false;
        }
    };
    on_message = [this](ui::Window&, unsigned msg, std::intptr_t param) {
        if (msg != kWmRaport) return;
        if (param == 1) Hide();
        if (param == 2) b_Drukuj->Click();
    };
    // Closing clears the report, which releases this window once closing has finished.
    on_close = [](ui::Window&, ui::CloseAction&) { ClearRaport(); };
}

Tform_Raport::~Tform_Raport() {
    destroying_ = true;
    if (TRaport* r = RaportIfExists(); r && r->Window() == this) r->Clear();
}

std::string Tform_Raport::MemoText() const {
    std::string text;
    for (const std::string& line : memo1) text += line + "\r\n";
    return text;
}

void Tform_Raport::LoadViewer() {
    Timer1->SetEnabled(false);
    HTMLViewer1->LoadFromString(MemoText());
    HTMLViewer1->ScrollToEnd();
}

void Tform_Raport::AddCheckBox(std::string_view AID, std::string_view ACaption, bool AChecked,
                               std::function<void(ui::CheckBox&)> AOnClick) {
    auto& box = Add<ui::CheckBox>(std::string(AID), Panel2);
    box.caption = ACaption;
    box.align = ui::Align::Top;
    box.SetChecked(AChecked);
    box.on_click = std::move(AOnClick);
    Panel2->visible = true;
}

void Tform_Raport::Zapisz() {
    PostMessage(kWmRaport, 1);  // out of the way while the dialog is open
    if (SaveDialog1.Execute()) {
        std::string text =
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
            "charset=windows-1250\"><title>" +
            ui::App().title + "</title></head><body>\r\n";
        text += MemoText();
        text += "</body></html>\r\n";
        std::ofstream out(SaveDialog1.file_name, std::ios::binary | std::ios::trunc);
        out << platform::Utf8ToCp1250(text);
        out.close();
        if (!out) throw std::runtime_error("Nie można zapisać pliku " + SaveDialog1.file_name);
    }
    Show();
}

std::string Tform_Raport::TakeText() {
    std::string text = HTMLViewer1->SelText();
    if (text.empty()) {
        HTMLViewer1->SelectAll();
        text = HTMLViewer1->SelText();
        HTMLViewer1->ClearSelection();
    }
    return text;
}

void Tform_Raport::Kopiuj() { ui::App().GetBackend().SetClipboardText(TakeText()); }

void Tform_Raport::Drukuj() {
    if (PrintDialog1.Execute()) HTMLViewer1->Print(1, HTMLViewer1->PrinterPageCount());
}

void Tform_Raport::WyslijRaport() {
    const std::string text = TakeText();
    const ui::Window* main = ui::App().main_form;
    if (FNoRaport) {
        SendMailMAPI("", caption + " " + ui::App().title, text, "", true, main);
        return;
    }
    const ui::MsgResult answer =
        ui::MessageBox("Czy wysłać raport do Pomocy technicznej Orvik?", "Wysyłanie raportu.",
                       ui::kMbYesNoCancel | ui::kMbDefButton2 | ui::kMbIconQuestion, this);
    const std::string subject = "Raport z programu: " + ui::App().title;
    if (answer == ui::MsgResult::Yes)
        SendMailMAPI(SupportMailbox().address, subject, text, "", true, main);
    else if (answer == ui::MsgResult::No)
        SendMailMAPI("", subject, text, "", true, main);
}

}  // namespace qo::lib
