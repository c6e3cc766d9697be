#pragma once

#include <string>

#include "platform/currency.h"
#include "platform/date_time.h"

namespace qo::edeklaracje {

// The taxpayer's authorization data. Every setter empties the text cache.
struct TAuthData {
    std::string FNIP, FPESEL, FImie, FNazwisko;
    platform::TDateTime FDataUrodzenia = 0;
    platform::Currency FKwota;
    std::string FAsComma;

    void Clear() { *this = TAuthData(); }
    // No identifier, or a missing first name, surname or birth date; the amount does not count.
    bool IsEmpty() const {
        return (FNIP.empty() && FPESEL.empty()) || FImie.empty() || FNazwisko.empty() ||
               FDataUrodzenia == 0;
    }
    void SetNIP(std::string v) { FNIP = std::move(v), FAsComma.clear(); }
    void SetPESEL(std::string v) { FPESEL = std::move(v), FAsComma.clear(); }
    void SetImie(std::string v) { FImie = std::move(v), FAsComma.clear(); }
    void SetNazwisko(std::string v) { FNazwisko = std::move(v), FAsComma.clear(); }
    void SetDataUrodzenia(platform::TDateTime v) { FDataUrodzenia = v, FAsComma.clear(); }
    void SetKwota(platform::Currency v) { FKwota = v, FAsComma.clear(); }
};

}  // namespace qo::edeklaracje
