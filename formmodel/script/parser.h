#pragma once

#include <memory>
#include <string_view>

#include "formmodel/script/ast.h"

namespace qo::formmodel::script {

// Parses a whole unit ("unit X; declarations end.") with every function body. Identifiers are
// resolved as far as the source allows: locals and parameters, built-ins, unit globals and the
// unit's own functions; everything else is left to the binding at run time. Syntax errors raise
// CompileError naming `unitName` and the position; `firstLine` is the number of the first line.
std::unique_ptr<Unit> ParseUnit(std::string_view source, std::string_view unitName,
                                int firstLine = 1);

// The kind a type name stands for (Variant for names the dialect does not know).
TypeKind TypeKindOf(std::string_view upperName);

}  // namespace qo::formmodel::script
