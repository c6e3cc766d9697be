#pragma once

#include <string>
#include <string_view>

#include "platform/currency.h"
#include "platform/date_time.h"

namespace qo::formmodel {

class TDataXSDXML;

// Namespace of the document service's authorization-data block.
inline constexpr std::string_view kAuthorizationNamespace =
    "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";

// Typed view of the export values that carry the authorization data. With a builder, each
// property is read from and written to the builder's export value of its name.
class TExportValuesRec {
public:
    explicit TExportValuesRec(TDataXSDXML* DataXSDXML = nullptr) : DataXSDXML(DataXSDXML) {}

    std::string OPISDlaUzytkownika();
    void SetOPISDlaUzytkownika(const std::string& Value);
    platform::Currency KwotaPOP();
    void SetKwotaPOP(platform::Currency Value);
    std::string NIP();
    void SetNIP(const std::string& Value);
    std::string PESEL();
    void SetPESEL(const std::string& Value);
    std::string IMIE();
    void SetIMIE(const std::string& Value);
    std::string NAZWISKO();
    void SetNAZWISKO(const std::string& Value);
    platform::TDateTime DATAUR();
    void SetDATAUR(platform::TDateTime Value);

private:
    std::string ReadText(const char* Name, std::string& Field);
    void WriteText(const char* Name, std::string& Field, const std::string& Value);

    TDataXSDXML* DataXSDXML;
    std::string FOPISDlaUzytkownika;
    platform::Currency FKwotaPOP{};
    std::string FNIP;
    std::string FPESEL;
    std::string FIMIE;
    std::string FNAZWISKO;
    platform::TDateTime FDATAUR = 0;
};

// The authorization block of the declaration (one line, UTF-8).
std::string AuthorizationBlock(TExportValuesRec& DanePodpisu);
// Xml with Block put before the root element's closing tag when that is "</Deklaracja>" or
// "</tns:Deklaracja>"; unchanged otherwise.
std::string InsertBeforeRootClose(const std::string& Xml, const std::string& Block);

}  // namespace qo::formmodel
