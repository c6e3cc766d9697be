#include "platform/bool_text.h"

#include <cctype>

#include "platform/convert_error.h"
#include "platform/float_format.h"

namespace qo::platform {
namespace {

bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool TryStrToBool(std::string_view text, bool& value, const FormatSettings& settings) {
    if (SameAscii(text, "True")) {
        value = true;
        return true;
    }
    if (SameAscii(text, "False")) {
        value = false;
        return true;
    }
    double number = 0;
    if (!TryStrToFloat(text, number, settings)) return false;
    value = number != 0;
    return true;
}

bool StrToBool(std::string_view text, const FormatSettings& settings) {
    bool value = false;
    if (!TryStrToBool(text, value, settings)) {
        throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
    }
    return value;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? "True" : "False";
    return value ? "-1" : "0";
}

}  // namespace qo::platform
