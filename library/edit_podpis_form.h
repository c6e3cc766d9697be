#pragma once

#include <optional>
#include <string>

#include "include/QendroOrvikLib.h"
#include "lib/orvik_fields.h"
#include "library/com_ptr.h"
#include "platform/data_set.h"
#include "platform/date_time.h"
#include "platform/ui/control.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/db_edit.h"
#include "platform/ui/html_view.h"
#include "platform/ui/window.h"

namespace qo::library {

// The signing-mode dialog: send with a qualified signature, or without one with the taxpayer's
// authorization data (the birth date and last year's amount entered or fetched here), or cancel.
class TEditPodpis_Form : public platform::ui::Window {
public:
    explicit TEditPodpis_Form(platform::ui::Window* AOwner);
    ~TEditPodpis_Form() override;

    bool WspolneZeznanie() const { return FWspolneZeznanie; }
    void SetWspolneZeznanie(bool Value);
    const std::string& DaneAutoryzujace() const { return FDaneAutoryzujace; }
    // Lines of NAME=value: NIP, PESEL, NAZWISKO, IMIE1, DATAUR ("yyyy-MM-dd").
    void SetDaneAutoryzujace(const std::string& Value);
    IQendroOrvikLibGetKwotaPop* KwotaPop() const { return FKwotaPop.get(); }
    void SetKwotaPop(IQendroOrvikLibGetKwotaPop* Value) {
        FKwotaPop = ComPtr<IQendroOrvikLibGetKwotaPop>(Value);
    }

    // The user chose to send without a signature and the checks passed.
    bool bezPodpisu = false;

    platform::ui::GroupBox& GroupBox1;
    platform::ui::Button& b_WyslijZPodpisem;
    platform::ui::HtmlView& l_UPL1;
    platform::ui::GroupBox& GroupBox2;
    platform::ui::Button& BitBtn1;
    platform::ui::HtmlView& l_UPL2;
    platform::ui::HtmlView& HtmlLabel1;
    platform::ui::GroupBox& gbDaneAutoryzacyjne;
    platform::ui::Edit& eNIP;
    platform::ui::Edit& ePESEL;
    platform::ui::Edit& eImie;
    platform::ui::Edit& eNazwisko;
    platform::ui::Label& lDataUr;
    platform::ui::DateEdit& eDataUr;
    platform::ui::Edit& _eDataUr;
    platform::ui::Label& Label1;
    platform::ui::DBEdit& e_Kwota;
    platform::ui::Button& b_KwotaPop;
    platform::ui::HtmlView& l_KwotaPop;
    platform::ui::Button& BitBtn3;
    platform::DataSet Data;
    lib::TOrvikCurrencyField* DataKwota = nullptr;

protected:
    void DoShow() override;

private:
    void ShowDateOverlay();
    void eDataUrEnter();
    void eDataUrExit();
    void e_KwotaChange();
    void e_KwotaExit();
    void b_KwotaPopClick();
    void BitBtn1Click();
    void Refuse(const std::string& Text, platform::ui::Control& Focus);

    bool FWspolneZeznanie = false;
    std::string FDaneAutoryzujace;
    ComPtr<IQendroOrvikLibGetKwotaPop> FKwotaPop;
    bool FNormalizing = false;
};

// The pattern an empty birth date shows for the short date format ("dd.MM.yyyy" gives
// "DD.MM.RRRR").
std::string DatePattern(const std::string& ShortDateFormat, char DateSeparator);
// The amount as typed with blanks dropped and a trailing "." or "," of at most two decimals as
// the decimal separator ("1.234,56" gives "1234,56"); other texts stay as they are.
std::string NormalizeAmountText(const std::string& Text, char DecimalSeparator);

}  // namespace qo::library
