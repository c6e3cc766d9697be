#include "lib/web_browser_form.h"

#include <fstream>

#include "lib/folders.h"
#include "platform/codepage.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::lib {

namespace ui = platform::ui;

TPelmixLIBWebProwserForm::TPelmixLIBWebProwserForm(ui::Window* Owner)
    : Window("TPelmixLIBWebProwserForm"),
      TopPanel(Add<ui::Panel>("TopPanel")),
      TopSplitter(Add<ui::Splitter>("TopSplitter")),
      WebBrowser(Add<ui::WebView>("WebBrowser")),
      Memo1(Add<ui::Memo>("Memo1")) {
    name = "PelmixLIBWebProwserForm";
    owner = Owner;
    border_icons = {true, false, true};
    client_width = 635;
    client_height = 681;
    position = ui::Position::OwnerFormCenter;
    TopPanel.align = ui::Align::Top;
    TopPanel.height = 41;
    TopPanel.visible = false;
    TopSplitter.align = ui::Align::Top;
    TopSplitter.height = 3;
    WebBrowser.align = ui::Align::Client;
    WebBrowser.on_document_complete = [this](ui::WebView&) {
        FDocumentComplete = true;
        if (FOnDocumentComplete) FOnDocumentComplete(*this);
    };
    Memo1.visible = false;
    Memo1.left = -1000;
}

void TPelmixLIBWebProwserForm::SetURLStart(const std::string& Value) {
    FURLStart = Value;
    WebBrowser.Navigate(Value);
}

std::string TPelmixLIBWebProwserForm::WaitingPageFile() { return GetTempDir() + "WaitText.htm"; }

void TPelmixLIBWebProwserForm::SetWaitingText(const std::string& Value) {
    FWaitingText = Value;
    if (Value.empty()) {
        if (WaitingTextBrowser) Remove(*WaitingTextBrowser);
        WaitingTextBrowser = nullptr;
        return;
    }
    const std::string file = WaitingPageFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << platform::Utf8ToCp1250(
                   "<center><h2>Trwa wczytywanie strony e-Deklaracji<br>z formularzem</h2><h1>"
                   "Urzędowego Poświadczenia Odbioru.</h1>")
            << "\r\n"
            << platform::Utf8ToCp1250(
                   "<br><h3>UWAGA!<br>Formularz UPO wymaga zainstalowanego programu<br>\"Acrobat "
                   "Reader\".</h3>")
            << "\r\n";
    }
    if (!WaitingTextBrowser) {
        WaitingTextBrowser = &Add<ui::WebView>("WaitingTextBrowser");
        WaitingTextBrowser->align = ui::Align::Client;
        WaitingTextBrowser->address_bar = false;
        WaitingTextBrowser->status_bar = false;
        WaitingTextBrowser->offline = true;
    }
    WaitingTextBrowser->Navigate(file);
    WaitingTextBrowser->visible = true;
}

void TPelmixLIBWebProwserForm::CopyToClipboard(const std::string& Text) {
    Memo1.SetText(Text);
    Memo1.SelectAll();
    ui::App().GetBackend().SetClipboardText(Memo1.SelText());
    ui::App().ProcessMessages();
}

}  // namespace qo::lib
