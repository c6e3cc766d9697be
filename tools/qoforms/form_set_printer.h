#pragma once

#include <ostream>

#include "formmodel/formset/zestaw_formularzy.h"

namespace qo::tools {

// Writes every form of the set with its properties and fields, then the links between main and
// attached forms, in Polish.
void PrintFormSet(std::ostream& out, const formmodel::TZestawFormularzy& set);

}  // namespace qo::tools
