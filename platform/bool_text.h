#pragma once

#include <string>
#include <string_view>

#include "platform/format_settings.h"

namespace qo::platform {

// Delphi's TryStrToBool: "True" or "False" in any case, or a number
// (non-zero is true). StrToBool raises EConvertError
// "'%s' is not a valid boolean value".
bool TryStrToBool(std::string_view text, bool& value,
                  const FormatSettings& settings = DefaultFormatSettings());
bool StrToBool(std::string_view text, const FormatSettings& settings = DefaultFormatSettings());
// "True"/"False" with useBoolStrs, else "-1"/"0".
std::string BoolToStr(bool value, bool useBoolStrs = false);

}  // namespace qo::platform
