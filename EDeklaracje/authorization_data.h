#pragma once

#include <string>
#include <string_view>

#include "EDeklaracje/signature_type.h"

namespace qo::platform {
class StringList;
}

namespace qo::edeklaracje {

// The type-definitions namespace of the wrapper document.
inline constexpr std::string_view kTypeDefinitionsNamespace =
    "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2011/06/21/eD/DefinicjeTypy/";

// The authorization block of type 1 (podp:DaneAutoryzujace) or 2 (podpis:DaneAutoryzujaceVAP),
// or the wrapper of types 4 and 7 without its digest and document, filled from the field list.
std::string FillAuthorizationBlock(TSignatureType Type, const platform::StringList& Fields);

// The closing tag of the declaration's root element named Deklaracja, with its prefix
// ("</tns:Deklaracja>"); empty when there is none.
std::string DeklaracjaClosingTag(std::string_view XML);

// The wrapper of type 4 (Zip false) or 7 (Zip true) around the declaration.
std::string AuthorizationWrapper(const std::string& Declaration, bool Zip,
                                 const platform::StringList& Fields);

// A decimal number ("1234.5", " -1e2") with exactly Decimals decimals and "." as separator;
// other text unchanged.
std::string FormatDecimalText(const std::string& Value, int Decimals);

}  // namespace qo::edeklaracje
