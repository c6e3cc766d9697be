#pragma once

#include <string>

#include "platform/ui/control.h"
#include "platform/ui/page_control.h"
#include "platform/ui/window.h"

namespace qo::edeklaracje {

class TCertList;

// The dialog in which the user picks the certificate to sign with, or types the authorization
// data that replace a qualified signature. Works on a list it does not own.
class TCertList_Form : public platform::ui::Window {
public:
    explicit TCertList_Form(platform::ui::Window* AOwner = nullptr);

    void SetSignDataEDeklaracje(TCertList* Value);
    void SetAuthDataShow(bool Value);

    platform::ui::PageControl& PageControl1;
    platform::ui::TabSheet& tsCert;
    platform::ui::Panel& Panel1;
    platform::ui::ListBox& ListBox1;
    platform::ui::Splitter& Splitter1;
    platform::ui::Panel& Panel2;
    platform::ui::Memo& Memo1;
    platform::ui::Splitter& Splitter2;
    platform::ui::Memo& Memo2;
    platform::ui::TabSheet& tsAuthData;
    platform::ui::Edit& eNIPPesel;
    platform::ui::Edit& eImie;
    platform::ui::Edit& eNazwisko;
    platform::ui::Edit& eDataUrodzenia;
    platform::ui::Edit& eKwota;
    platform::ui::Panel& Panel4;
    platform::ui::Button& Button1;
    platform::ui::Button& Button2;

private:
    void FormCreate();
    void ListBox1Click();
    void Button1Click();
    void eDataUrodzeniaKeyPress(char32_t& ch);
    void eDataUrodzeniaExit();
    void eKwotaKeyPress(char32_t& ch);
    void eKwotaExit();
    void Refuse(const std::string& Text, platform::ui::Control& Focus);

    TCertList* FSignDataEDeklaracje = nullptr;
    std::string FZeroTx;
    std::string FNullDateTx;
};

// The date-format hint of the birth-date label ("dd.MM.yyyy" gives "dzień.miesiąc.rok").
std::string NullDateText(const std::string& ShortDateFormat, char DateSeparator);

}  // namespace qo::edeklaracje
