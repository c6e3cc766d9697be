#include "platform/currency.h"

#include <cmath>

#include "platform/variant_error.h"

namespace qo::platform {

Currency Currency::FromDouble(double value) {
    // Extended precision and round-to-nearest-even, as the x87 scaling does.
    const long double scaled = static_cast<long double>(value) * kScale;
    if (!(std::fabs(scaled) < 9223372036854775807.0L)) {
        RaiseVarOverflow();
    }
    return Currency{static_cast<std::int64_t>(std::rintl(scaled))};
}

}  // namespace qo::platform
