#pragma once

#include <string>
#include <string_view>

#include "platform/currency.h"
#include "platform/format_settings.h"

namespace qo::platform {

enum class FloatFormat { General, Exponent, Fixed, Number, Currency };

// Delphi's FloatToStr: the shortest general form with at most 15 significant
// digits; exponent form ("1E15", "1,5E-5") when the exponent is at least 15
// or below -4. NaN and infinities give "NAN", "INF" and "-INF".
std::string FloatToStr(double value, const FormatSettings& settings = DefaultFormatSettings());

// Delphi's FloatToStrF (precision 1..15 for doubles).
std::string FloatToStrF(double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& settings = DefaultFormatSettings());

// Delphi's FormatFloat: up to three sections separated by ";" (positive,
// negative, zero); "0" digit, "#" optional digit, "." decimal separator, ","
// thousands separator, "E+" "E-" "e+" "e-" exponent, quoted text ('..' "..")
// and any other character copied. Halves round away from zero.
std::string FormatFloat(std::string_view format, double value,
                        const FormatSettings& settings = DefaultFormatSettings());

// Reads an optionally signed decimal number with the settings' decimal
// separator and an optional exponent; surrounding blanks are allowed,
// thousands separators are not. StrToFloat raises EConvertError
// "'%s' is not a valid floating point value".
bool TryStrToFloat(std::string_view text, double& value,
                   const FormatSettings& settings = DefaultFormatSettings());
double StrToFloat(std::string_view text, const FormatSettings& settings = DefaultFormatSettings());

// Currency as text: FloatToStr of the value (at most four decimals).
std::string CurrToStr(Currency value, const FormatSettings& settings = DefaultFormatSettings());
std::string FormatCurr(std::string_view format, Currency value,
                       const FormatSettings& settings = DefaultFormatSettings());
// Reads like TryStrToFloat and rounds to four decimals. StrToCurr raises
// EConvertError "'%s' is not a valid floating point value".
bool TryStrToCurr(std::string_view text, Currency& value,
                  const FormatSettings& settings = DefaultFormatSettings());
Currency StrToCurr(std::string_view text, const FormatSettings& settings = DefaultFormatSettings());

}  // namespace qo::platform
