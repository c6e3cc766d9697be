#pragma once

#include <functional>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"

namespace qo::lib {

// A plain window around the system's web page control, with an optional local waiting page
// laid over it while the real page loads.
class TPelmixLIBWebProwserForm : public platform::ui::Window {
public:
    explicit TPelmixLIBWebProwserForm(platform::ui::Window* Owner = nullptr);

    const std::string& URLStart() const { return FURLStart; }
    void SetURLStart(const std::string& Value);
    bool DocumentComplete() const { return FDocumentComplete; }
    void SetDocumentComplete(bool Value) { FDocumentComplete = Value; }
    void SetOnDocumentComplete(std::function<void(TPelmixLIBWebProwserForm&)> Value) {
        FOnDocumentComplete = std::move(Value);
    }
    const std::string& WaitingText() const { return FWaitingText; }
    // Any text shows the fixed waiting page; empty removes it.
    void SetWaitingText(const std::string& Value);
    void CopyToClipboard(const std::string& Text);

    // The file the waiting page is written to: "WaitText.htm" in the private temporary folder.
    static std::string WaitingPageFile();

    platform::ui::Panel& TopPanel;
    platform::ui::Splitter& TopSplitter;
    platform::ui::WebView& WebBrowser;
    platform::ui::Memo& Memo1;
    platform::ui::WebView* WaitingTextBrowser = nullptr;

private:
    std::string FURLStart;
    bool FDocumentComplete = false;
    std::function<void(TPelmixLIBWebProwserForm&)> FOnDocumentComplete;
    std::string FWaitingText;
};

}  // namespace qo::lib
