#pragma once

#include <stdexcept>
#include <string>

namespace qo::platform {

// Errors of Variant conversions and operations, with Delphi's messages.
class EVariantError : public std::runtime_error {
public:
    enum class Kind {
        TypeCast,     // "Could not convert variant of type (%s) into type (%s)"
        InvalidOp,    // "Invalid variant operation"
        Overflow,     // "Arithmetic overflow error"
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

}  // namespace qo::platform
