#pragma once

#include <compare>
#include <cstdint>

namespace qo::platform {

// Delphi's Currency: a 64-bit integer counting units of 1/10,000.
struct Currency {
    static constexpr std::int64_t kScale = 10000;

    std::int64_t Scaled = 0;

    static constexpr Currency FromScaled(std::int64_t scaled) { return Currency{scaled}; }
    // Rounds to the nearest 1/10,000, halves to even as the FPU does;
    // raises EVariantError (overflow, platform/variant_error.h) outside the
    // Currency range.
    static Currency FromDouble(double value);
    double ToDouble() const { return static_cast<double>(Scaled) / kScale; }

    friend constexpr auto operator<=>(Currency, Currency) = default;
};

}  // namespace qo::platform
