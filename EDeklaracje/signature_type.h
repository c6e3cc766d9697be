#pragma once

#include <cstdint>

namespace qo::edeklaracje {

// How a document is signed and which service receives it; the order is the value.
enum TSignatureType : std::uint8_t {
    stCert_EDEK = 0,
    stPIT_EDEK = 1,
    stMPO_EDEK = 2,
    stCert_UBD = 3,
    stPIT_UBD = 4,
    stMPO_UBD = 5,
    stCertZ_UBD = 6,
    stPITZ_UBD = 7,
};

inline constexpr int SignatureTypeCount = 8;

inline bool IsCertificateType(TSignatureType t) {
    return t == stCert_EDEK || t == stCert_UBD || t == stCertZ_UBD;
}

// Sends and status requests of these types go to the UBD document service.
inline bool IsUBDType(TSignatureType t) {
    return t == stCert_UBD || t == stPIT_UBD || t == stCertZ_UBD || t == stPITZ_UBD;
}

struct TSignatureTypeNodeName {
    const char* old;
    const char* actual;
};
using TSignatureFieldsName = TSignatureTypeNodeName;

// The authorization element of each type, and its fields (comma-separated): `old` names are
// the keys of a document's field list, `actual` the element names a sign function writes.
inline constexpr TSignatureTypeNodeName SignatureTypeNodeNames[SignatureTypeCount] = {
    {"", ""},
    {"podp:DaneAutoryzujace", "podp:DaneAutoryzujace"},
    {"podpis:DaneAutoryzujaceVAP", "podpis:DaneAutoryzujaceVAP"},
    {"", ""},
    {"podp:DaneAutoryzujace", "podp:DaneAutoryzujace"},
    {"podpis:DaneAutoryzujaceVAP", "podpis:DaneAutoryzujaceVAP"},
    {"", ""},
    {"podp:DaneAutoryzujace", "podp:DaneAutoryzujace"},
};

inline constexpr TSignatureFieldsName SignatureFieldsNames[SignatureTypeCount] = {
    {"", ""},
    {"podp:PESEL,podp:NIP,podp:ImiePierwsze,podp:Nazwisko,podp:DataUrodzenia,podp:Kwota",
     "podp:PESEL,podp:NIP,podp:ImiePierwsze,podp:Nazwisko,podp:DataUrodzenia,podp:Kwota"},
    {"podpis:NumerIdentyfikacyjny,podpis:PodstawaObliczeniaPodatku,podpis:KwotaPodatku",
     "podpis:NumerIdentyfikacyjny,podpis:PodstawaObliczeniaPodatku,podpis:KwotaPodatku"},
    {"", ""},
    {"podp:PESEL,podp:NIP,podp:Nazwisko,podp:ImiePierwsze,podp:DataUrodzenia,podp:Kwota",
     "PESEL,NIP,Nazwisko,ImiePierwsze,DataUrodzenia,Kwota"},
    {"podpis:NumerIdentyfikacyjny,podpis:PodstawaObliczeniaPodatku,podpis:KwotaPodatku",
     "NumerIdentyfikacyjny,PodstawaObliczeniaPodatku,KwotaPodatku"},
    {"", ""},
    {"podp:PESEL,podp:NIP,podp:Nazwisko,podp:ImiePierwsze,podp:DataUrodzenia,podp:Kwota",
     "PESEL,NIP,Nazwisko,ImiePierwsze,DataUrodzenia,Kwota"},
};

}  // namespace qo::edeklaracje
