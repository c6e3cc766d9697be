#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formmodel/xsd/xsd_type.h"

namespace qo::formmodel {

class TXSDClass;

// Value type code (a variant type number) by which an element's value is asked for.
std::uint16_t VarTypeOfNode(const TXSDClass& Node);
// Value type code by which an attribute of the given type is asked for.
std::uint16_t VarTypeOfXSDType(TXSDType Type);

// The text up to and including the first ":" ('etd:' of 'etd:NIP'), empty without one.
std::string PrefixOf(std::string_view Text);

}  // namespace qo::formmodel
