#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qo::platform {

// Errors of Variant conversions and operations, with Delphi's messages.
class EVariantError : public std::runtime_error {
public:
    enum class Kind {
        TypeCast,     // "Could not convert variant of type (%s) into type (%s)"
        InvalidOp,    // "Invalid variant operation"
        Overflow,     // "Variant overflow"
        BadIndex,     // "Variant or safe array index out of bounds"
        ArrayCreate,  // "Error creating variant or safe array"
        NotArray,     // "Variant is not an array"
        DivByZero,    // "Division by zero"
        ZeroDivide,   // "Floating point division by zero"
    };

    EVariantError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Raise the errors above with their messages; type codes as in variant.h.
[[noreturn]] void RaiseVarError(EVariantError::Kind kind);
[[noreturn]] void RaiseVarCastError(std::uint16_t fromType, std::uint16_t toType);
[[noreturn]] void RaiseVarInvalidOp();
[[noreturn]] void RaiseVarOverflow();
[[noreturn]] void RaiseVarBadIndex();

}  // namespace qo::platform
