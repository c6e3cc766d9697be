#pragma once

#include <stdexcept>
#include <string_view>

#include "platform/format_settings.h"

namespace qo::platform {

class MathParserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Evaluates an arithmetic formula typed instead of a number: decimal numbers (with the
// settings' decimal separator or "."), + - * /, unary signs and parentheses; blanks are
// ignored. Raises MathParserError for anything else, for an unfinished formula and for a
// division by zero.
double EvaluateFormula(std::string_view text,
                       const FormatSettings& settings = DefaultFormatSettings());

}  // namespace qo::platform
