#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/html_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"

namespace qo::lib {

// The technical-support mailbox that "Wyślij" offers to mail the report to.
struct TechnicalSupportMailbox {
    std::string address = "pomoc@orvik.pl";
    std::string name = "Pomoc techniczna Orvik";
};
TechnicalSupportMailbox& SupportMailbox();

// The report window: an HTML view of the lines with save, copy, print and mail. Also used on
// its own as a general HTML window.
class Tform_Raport : public platform::ui::Window {
public:
    Tform_Raport();
    ~Tform_Raport() override;

    bool PrintDefault() const { return FPrintDefault; }
    void SetPrintDefault(bool value) { FPrintDefault = value; }
    bool NoRaport() const { return FNoRaport; }
    void SetNoRaport(bool value) { FNoRaport = value; }
    void AddCheckBox(std::string_view AID, std::string_view ACaption, bool AChecked,
                     std::function<void(platform::ui::CheckBox&)> AOnClick);

    // The lines shown, each report line followed by "<br>".
    std::vector<std::string> memo1;
    // Loads the lines into the viewer and scrolls to the end (the timer's work).
    void LoadViewer();
    bool Destroying() const { return destroying_; }

    void Zapisz();
    void Kopiuj();
    void Drukuj();
    void WyslijRaport();

    platform::ui::HtmlView* HTMLViewer1;
    platform::ui::Panel* Panel1;
    platform::ui::Panel* Panel2;
    platform::ui::Button* b_Zapisz;
    platform::ui::Button* b_Kopiuj;
    platform::ui::Button* b_Drukuj;
    platform::ui::Button* b_WyslijRaport;
    platform::ui::PopupMenu* PopupMenu1;
    platform::ui::Timer* Timer1;
    platform::ui::FileDialog SaveDialog1;
    platform::ui::PrintDialog PrintDialog1;

private:
    std::string MemoText() const;
    std::string TakeText();

    bool FPrintDefault = false;
    bool FNoRaport = false;
    bool destroying_ = false;
};

}  // namespace qo::lib
