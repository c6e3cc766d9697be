#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/currency.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/variant_error.h"

namespace qo::platform {

// Delphi's Variant type codes.
using VarType = std::uint16_t;
inline constexpr VarType varEmpty = 0x0000;
inline constexpr VarType varNull = 0x0001;
inline constexpr VarType varSmallint = 0x0002;
inline constexpr VarType varInteger = 0x0003;
inline constexpr VarType varSingle = 0x0004;
inline constexpr VarType varDouble = 0x0005;
inline constexpr VarType varCurrency = 0x0006;
inline constexpr VarType varDate = 0x0007;
inline constexpr VarType varOleStr = 0x0008;
inline constexpr VarType varBoolean = 0x000B;
inline constexpr VarType varVariant = 0x000C;
inline constexpr VarType varShortInt = 0x0010;
inline constexpr VarType varByte = 0x0011;
inline constexpr VarType varWord = 0x0012;
inline constexpr VarType varLongWord = 0x0013;
inline constexpr VarType varInt64 = 0x0014;
inline constexpr VarType varUInt64 = 0x0015;
inline constexpr VarType varString = 0x0100;
inline constexpr VarType varUString = 0x0102;
inline constexpr VarType varTypeMask = 0x0FFF;
inline constexpr VarType varArray = 0x2000;

// Delphi's type names as used in conversion messages: "Integer", "String", ...
std::string VarTypeName(VarType type);

enum class VariantRelationship { Equal, LessThan, GreaterThan, NotEqual };

enum class VariantOp {
    Add,
    Subtract,
    Multiply,
    Divide,     // "/": always a real result
    IntDivide,  // div
    Modulus,    // mod
    ShiftLeft,
    ShiftRight,
    And,
    Or,
    Xor,
    CmpEq,
    CmpNe,
    CmpLt,
    CmpLe,
    CmpGt,
    CmpGe,
};

struct VariantArray;

// Delphi's Variant: Unassigned, Null, the numeric types, dates, strings
// (UTF-8 under varString, varUString or varOleStr) and Variant arrays.
//
// Conversions and operators follow Delphi: a string meets a number by being
// read as a number ("5" + 1 is 6, "a" + 1 raises), two strings concatenate,
// "/" gives a Double, Null propagates through arithmetic (and through and/or
// unless the other side decides: Null and False is False) and raises when
// converted to a number or string, True is -1 as a number, Boolean with
// Boolean is logical and with an integer bitwise, Currency with any number
// stays Currency (four decimals) except a number divided by a Currency,
// a Date plus or minus a number stays a Date. Texts are read and written
// with the settings given, DefaultFormatSettings() for operators.
// Numeric values never allocate; short strings stay in place.
class Variant {
public:
    Variant() noexcept : vt_(varEmpty), i_(0) {}
    Variant(bool value) noexcept : vt_(varBoolean), i_(value ? -1 : 0) {}
    Variant(std::int32_t value) noexcept : vt_(varInteger), i_(value) {}
    Variant(std::int64_t value) noexcept : vt_(varInt64), i_(value) {}
    Variant(double value) noexcept : vt_(varDouble), i_(std::bit_cast<std::int64_t>(value)) {}
    Variant(Currency value) noexcept : vt_(varCurrency), i_(value.Scaled) {}
    Variant(const char* value) : vt_(varString), i_(0), s_(value) {}
    Variant(std::string_view value) : vt_(varString), i_(0), s_(value) {}
    Variant(std::string value) noexcept : vt_(varString), i_(0), s_(std::move(value)) {}
    // A character would silently become an Integer; use a one-character text.
    Variant(char) = delete;

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept = default;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept = default;
    ~Variant() = default;

    static Variant Null() noexcept;
    static Variant Unassigned() noexcept { return {}; }
    static Variant FromSmallint(std::int16_t value) noexcept;
    static Variant FromShortInt(std::int8_t value) noexcept;
    static Variant FromByte(std::uint8_t value) noexcept;
    static Variant FromWord(std::uint16_t value) noexcept;
    static Variant FromLongWord(std::uint32_t value) noexcept;
    static Variant FromSingle(float value) noexcept;
    static Variant FromDate(TDateTime value) noexcept;
    static Variant FromUInt64(std::uint64_t value) noexcept;
    // A text kept under another string type code (varOleStr, varUString).
    static Variant FromText(VarType type, std::string value) noexcept;

    // VarArrayCreate: one (low, high) pair per dimension; elements of a typed
    // array start as that type's zero (Unassigned for varVariant).
    static Variant CreateArray(const std::vector<std::pair<int, int>>& bounds,
                               VarType elementType = varVariant);
    // VarArrayOf: a one-dimensional varVariant array with bounds 0..n-1.
    static Variant ArrayOf(std::initializer_list<Variant> items);
    static Variant ArrayOf(std::vector<Variant> items);

    VarType Type() const noexcept { return vt_; }
    bool IsEmpty() const noexcept { return vt_ == varEmpty; }
    bool IsNull() const noexcept { return vt_ == varNull; }
    bool IsEmptyOrNull() const noexcept { return vt_ == varEmpty || vt_ == varNull; }
    bool IsArray() const noexcept { return (vt_ & varArray) != 0; }
    bool IsString() const noexcept {
        return vt_ == varString || vt_ == varUString || vt_ == varOleStr;
    }
    // Integer types and Boolean (Delphi's VarIsOrdinal).
    bool IsOrdinal() const noexcept;
    // Single, Double and Currency (Delphi's VarIsFloat).
    bool IsFloat() const noexcept;
    bool IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }

    // Conversions; each raises EVariantError: TypeCast when impossible (Null
    // to anything but Unassigned), Overflow outside the target's range.
    // A text reads as a number as the system's variant conversion reads it
    // (blanks, a sign before or after or parentheses, the currency symbol,
    // thousands separators, the decimal separator, an exponent), else as
    // StrToFloat reads it; as a Boolean it may also be "True" or "False".
    // Reals become integers by rounding halves to even.
    // ToString: reals by FloatToStr (a Single by its exact widened value),
    // Currency by CurrToStr, Booleans "True"/"False", a Date as its short
    // date and long time (the time alone on day 0, the date alone at midnight).
    std::string ToString(const FormatSettings& settings = DefaultFormatSettings()) const;
    std::int32_t ToInt32(const FormatSettings& settings = DefaultFormatSettings()) const;
    std::int64_t ToInt64(const FormatSettings& settings = DefaultFormatSettings()) const;
    double ToDouble(const FormatSettings& settings = DefaultFormatSettings()) const;
    bool ToBool(const FormatSettings& settings = DefaultFormatSettings()) const;
    Currency ToCurrency(const FormatSettings& settings = DefaultFormatSettings()) const;
    TDateTime ToDate(const FormatSettings& settings = DefaultFormatSettings()) const;
    // VarAsType: the value converted to `type` (varVariant or the own type
    // gives a copy; Unassigned to a type gives its zero; Null raises except
    // to varNull or varEmpty).
    Variant AsType(VarType type, const FormatSettings& settings = DefaultFormatSettings()) const;

    // Variant arrays; dimensions count from 1. Raise NotArray / BadIndex.
    int ArrayDimCount() const;
    int ArrayLowBound(int dim = 1) const;
    int ArrayHighBound(int dim = 1) const;
    const Variant& GetElement(std::initializer_list<int> indices) const;
    // The value is converted to the array's element type.
    void PutElement(std::initializer_list<int> indices, const Variant& value);
    const Variant& operator[](int index) const { return GetElement({index}); }
    // VarArrayRedim: a new high bound of the last dimension, keeping elements.
    void ArrayRedim(int highBound);

    // The raw payload, for the type the value holds.
    std::int64_t RawInteger() const noexcept { return i_; }
    double RawDouble() const noexcept { return std::bit_cast<double>(i_); }
    const std::string& RawString() const noexcept { return s_; }

private:
    static Variant Raw(VarType type, std::int64_t bits) noexcept;

    VarType vt_;
    // Integer types, Boolean (-1 / 0) and Currency as integers; Single,
    // Double and Date as the bits of a double.
    std::int64_t i_;
    std::string s_;
    std::unique_ptr<VariantArray> array_;
};

struct VariantArray {
    VarType elementType = varVariant;
    std::vector<std::pair<int, int>> bounds;
    std::vector<Variant> items;  // row-major, last dimension fastest
};

// Delphi's VarToStr: like ToString, but Null gives the empty text.
std::string VarToStr(const Variant& value,
                     const FormatSettings& settings = DefaultFormatSettings());

// Binary operation or comparison (comparisons give a Boolean Variant).
Variant VarOp(VariantOp op, const Variant& left, const Variant& right);
Variant VarNeg(const Variant& value);
Variant VarNot(const Variant& value);

// Comparison with Delphi's rules for Null: Null equals only Null and is less
// than every other value. Unassigned meets numbers as 0 and strings as "".
// Two texts compare case-sensitively in the Polish collation (AnsiCompareStr).
// A text beside a number is read as that kind of number; a number beside a
// Currency compares as a Currency (four places).
bool VarCompare(VariantOp op, const Variant& left, const Variant& right);
// VarCompareValue: Equal when both sides are Unassigned or both Null,
// NotEqual when only one side is Unassigned or Null, else the comparison.
VariantRelationship VarCompareValue(const Variant& left, const Variant& right);

inline Variant operator+(const Variant& a, const Variant& b) { return VarOp(VariantOp::Add, a, b); }
inline Variant operator-(const Variant& a, const Variant& b) {
    return VarOp(VariantOp::Subtract, a, b);
}
inline Variant operator*(const Variant& a, const Variant& b) {
    return VarOp(VariantOp::Multiply, a, b);
}
inline Variant operator/(const Variant& a, const Variant& b) {
    return VarOp(VariantOp::Divide, a, b);
}
inline Variant operator%(const Variant& a, const Variant& b) {
    return VarOp(VariantOp::Modulus, a, b);
}
inline Variant operator&(const Variant& a, const Variant& b) { return VarOp(VariantOp::And, a, b); }
inline Variant operator|(const Variant& a, const Variant& b) { return VarOp(VariantOp::Or, a, b); }
inline Variant operator^(const Variant& a, const Variant& b) { return VarOp(VariantOp::Xor, a, b); }
inline Variant operator<<(const Variant& a, const Variant& b) {
    return VarOp(VariantOp::ShiftLeft, a, b);
}
inline Variant operator>>(const Variant& a, const Variant& b) {
    return VarOp(VariantOp::ShiftRight, a, b);
}
inline Variant operator-(const Variant& a) { return VarNeg(a); }
inline Variant operator~(const Variant& a) { return VarNot(a); }
inline Variant VarDiv(const Variant& a, const Variant& b) {
    return VarOp(VariantOp::IntDivide, a, b);
}
inline bool operator==(const Variant& a, const Variant& b) {
    return VarCompare(VariantOp::CmpEq, a, b);
}
inline bool operator!=(const Variant& a, const Variant& b) {
    return VarCompare(VariantOp::CmpNe, a, b);
}
inline bool operator<(const Variant& a, const Variant& b) {
    return VarCompare(VariantOp::CmpLt, a, b);
}
inline bool operator<=(const Variant& a, const Variant& b) {
    return VarCompare(VariantOp::CmpLe, a, b);
}
inline bool operator>(const Variant& a, const Variant& b) {
    return VarCompare(VariantOp::CmpGt, a, b);
}
inline bool operator>=(const Variant& a, const Variant& b) {
    return VarCompare(VariantOp::CmpGe, a, b);
}

inline Variant::Variant(const Variant& other)
    : vt_(other.vt_),
      i_(other.i_),
      s_(other.s_),
      array_(other.array_ ? std::make_unique<VariantArray>(*other.array_) : nullptr) {}

inline Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        vt_ = other.vt_;
        i_ = other.i_;
        s_ = other.s_;
        array_ = other.array_ ? std::make_unique<VariantArray>(*other.array_) : nullptr;
    }
    return *this;
}

}  // namespace qo::platform
