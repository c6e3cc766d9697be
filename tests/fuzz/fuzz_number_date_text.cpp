// Feeds arbitrary text to the number and date readers, and arbitrary
// patterns to FormatFloat and FormatDateTime.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/convert_error.h"
#include "platform/date_time.h"
#include "platform/float_format.h"
#include "platform/variant.h"

using namespace qo::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    std::int64_t scaled;
    std::memcpy(&scaled, data, sizeof scaled);
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
    double parsed = 0;
    (void)TryStrToFloat(text, parsed);
    Currency currency;
    (void)TryStrToCurr(text, currency);
    TDateTime date = 0;
    (void)TryStrToDateTime(text, date);
    if (text.size() < 256) {
        (void)FormatFloat(text, value);
        (void)FormatCurr(text, Currency::FromScaled(scaled));
        try {
            (void)FormatDateTime(text, value);
        } catch (const EConvertError&) {
        }
    }
    try {
        (void)(Variant(std::string(text)) + Variant(value));
        (void)(Variant(std::string(text)) < Variant(value));
    } catch (const EVariantError&) {
    }
    return 0;
}
