#pragma once

#include <string_view>

#include "formmodel/xsd/xsd_type.h"

namespace qo::formmodel {

// Whether Text is a lexical form XML Schema 1.0 allows for the built-in type (without time
// zones, which the model never writes). Covers the types whose texts the value checks make:
// boolean, decimal, float, double, the integer types, date, dateTime, time, gYear and gMonth;
// any other type is taken as it is.
bool IsXSDLexicalForm(TXSDType Type, std::string_view Text);

}  // namespace qo::formmodel
