#include <cmath>
#include <limits>

#include "platform/text_case.h"
#include "platform/variant.h"

namespace qo::platform {
namespace {

using Kind = EVariantError::Kind;

// How an operand takes part in an operation.
enum class Class { Empty, Null, Int, Int64, Real, Currency, Date, Bool, Text, Array };

Class ClassOf(const Variant& v) {
    switch (v.Type()) {
        case varEmpty:
            return Class::Empty;
        case varNull:
            return Class::Null;
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
            return Class::Int;
        case varLongWord:
        case varInt64:
        case varUInt64:
            return Class::Int64;
        case varSingle:
        case varDouble:
            return Class::Real;
        case varCurrency:
            return Class::Currency;
        case varDate:
            return Class::Date;
        case varBoolean:
            return Class::Bool;
        case varString:
        case varOleStr:
        case varUString:
            return Class::Text;
        default:
            if (v.IsArray()) return Class::Array;
            RaiseVarInvalidOp();
    }
}

bool IsInteger(Class c) { return c == Class::Int || c == Class::Int64 || c == Class::Bool; }

Variant IntegerResult(std::int64_t value, bool wide) {
    if (!wide && value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
        return Variant(static_cast<std::int32_t>(value));
    }
    return Variant(value);
}

Variant CurrencyResult(long double scaled) {
    const long double rounded = std::rintl(scaled);
    if (!(std::fabs(rounded) < 9223372036854775807.0L)) RaiseVarOverflow();
    return Variant(Currency::FromScaled(static_cast<std::int64_t>(rounded)));
}

Variant RealArithmetic(VariantOp op, double a, double b) {
    switch (op) {
        case VariantOp::Add:
            return Variant(a + b);
        case VariantOp::Subtract:
            return Variant(a - b);
        case VariantOp::Multiply:
            return Variant(a * b);
        default:
            if (b == 0) RaiseVarError(Kind::ZeroDivide);
            return Variant(a / b);
    }
}

Variant IntegerArithmetic(VariantOp op, std::int64_t a, std::int64_t b, bool wide) {
    std::int64_t r = 0;
    bool overflow = false;
    switch (op) {
        case VariantOp::Add:
            overflow = __builtin_add_overflow(a, b, &r);
            break;
        case VariantOp::Subtract:
            overflow = __builtin_sub_overflow(a, b, &r);
            break;
        case VariantOp::Multiply:
            overflow = __builtin_mul_overflow(a, b, &r);
            break;
        default:
            return RealArithmetic(op, static_cast<double>(a), static_cast<double>(b));
    }
    if (overflow) return RealArithmetic(op, static_cast<double>(a), static_cast<double>(b));
    return IntegerResult(r, wide);
}

Variant Arithmetic(VariantOp op, const Variant& left, const Variant& right, Class l, Class r) {
    // A text meets a number as the number it reads as; two texts are added
    // as texts and otherwise read as reals.
    if (l == Class::Text || r == Class::Text) {
        if (l == Class::Text && r == Class::Text) {
            if (op == VariantOp::Add) return Variant(left.RawString() + right.RawString());
            return RealArithmetic(op, left.ToDouble(), right.ToDouble());
        }
        const Class other = l == Class::Text ? r : l;
        const Variant converted = Variant((l == Class::Text ? left : right)
                                              .AsType(other == Class::Currency ? varCurrency
                                                      : other == Class::Date   ? varDate
                                                                               : varDouble));
        const Class c = ClassOf(converted);
        return l == Class::Text ? Arithmetic(op, converted, right, c, r)
                                : Arithmetic(op, left, converted, l, c);
    }
    if (l == Class::Date || r == Class::Date) {
        const double a = left.ToDouble();
        const double b = right.ToDouble();
        if (op == VariantOp::Add) return Variant::FromDate(a + b);
        if (op == VariantOp::Subtract) {
            if (l == Class::Date && r == Class::Date) return Variant(a - b);
            return Variant::FromDate(a - b);
        }
        return RealArithmetic(op, a, b);
    }
    if (l == Class::Currency || r == Class::Currency) {
        if (op == VariantOp::Multiply || op == VariantOp::Divide) {
            // Scale the other operand as a plain number.
            const long double b =
                r == Class::Currency
                    ? static_cast<long double>(right.RawInteger()) / Currency::kScale
                    : static_cast<long double>(right.ToDouble());
            const long double av =
                l == Class::Currency ? static_cast<long double>(left.RawInteger())
                                     : static_cast<long double>(left.ToDouble()) * Currency::kScale;
            if (op == VariantOp::Multiply) return CurrencyResult(av * b);
            if (b == 0) RaiseVarError(Kind::ZeroDivide);
            // A number divided by a Currency is a real.
            if (l != Class::Currency)
                return Variant(static_cast<double>(av / b / Currency::kScale));
            return CurrencyResult(av / b);
        }
        const std::int64_t a = left.ToCurrency().Scaled;
        const std::int64_t b = right.ToCurrency().Scaled;
        std::int64_t sum = 0;
        if (op == VariantOp::Add ? __builtin_add_overflow(a, b, &sum)
                                 : __builtin_sub_overflow(a, b, &sum)) {
            RaiseVarOverflow();
        }
        return Variant(Currency::FromScaled(sum));
    }
    if (l == Class::Real || r == Class::Real || op == VariantOp::Divide) {
        return RealArithmetic(op, left.ToDouble(), right.ToDouble());
    }
    const bool wide = l == Class::Int64 || r == Class::Int64;
    if (left.Type() == varUInt64 || right.Type() == varUInt64) {
        return RealArithmetic(op, left.ToDouble(), right.ToDouble());
    }
    return IntegerArithmetic(op, left.RawInteger(), right.RawInteger(), wide);
}

Variant IntegerOp(VariantOp op, const Variant& left, const Variant& right, Class l, Class r) {
    const bool wide = l == Class::Int64 || r == Class::Int64;
    const std::int64_t a = left.ToInt64();
    const std::int64_t b = right.ToInt64();
    switch (op) {
        case VariantOp::IntDivide:
        case VariantOp::Modulus:
            if (b == 0) RaiseVarError(Kind::DivByZero);
            if (a == std::numeric_limits<std::int64_t>::min() && b == -1) {
                if (op == VariantOp::Modulus) return IntegerResult(0, wide);
                RaiseVarOverflow();
            }
            return IntegerResult(op == VariantOp::IntDivide ? a / b : a % b,
                                 wide || a < std::numeric_limits<std::int32_t>::min() ||
                                     a > std::numeric_limits<std::int32_t>::max());
        case VariantOp::ShiftLeft:
        case VariantOp::ShiftRight: {
            const bool wideShift = wide || a < std::numeric_limits<std::int32_t>::min() ||
                                   a > std::numeric_limits<std::int32_t>::max();
            if (wideShift) {
                const auto u = static_cast<std::uint64_t>(a);
                const int n = static_cast<int>(b & 63);
                return Variant(
                    static_cast<std::int64_t>(op == VariantOp::ShiftLeft ? u << n : u >> n));
            }
            const auto u = static_cast<std::uint32_t>(a);
            const int n = static_cast<int>(b & 31);
            return Variant(static_cast<std::int32_t>(op == VariantOp::ShiftLeft ? u << n : u >> n));
        }
        case VariantOp::And:
            return IntegerResult(a & b, wide);
        case VariantOp::Or:
            return IntegerResult(a | b, wide);
        case VariantOp::Xor:
            return IntegerResult(a ^ b, wide);
        default:
            RaiseVarInvalidOp();
    }
}

// A text takes part in a logical operation as a Boolean when it reads as
// one and the other side is no integer; otherwise as an integer.
bool TextIsBool(const Variant& v) {
    try {
        v.ToBool();
        return true;
    } catch (const EVariantError&) {
        return false;
    }
}

Variant Logical(VariantOp op, const Variant& left, const Variant& right, Class l, Class r) {
    const bool lb = l == Class::Bool ||
                    (l == Class::Text && r != Class::Int && r != Class::Int64 && TextIsBool(left));
    const bool rb = r == Class::Bool ||
                    (r == Class::Text && l != Class::Int && l != Class::Int64 && TextIsBool(right));
    if (lb && rb) {
        const bool a = left.ToBool();
        const bool b = right.ToBool();
        switch (op) {
            case VariantOp::And:
                return Variant(a && b);
            case VariantOp::Or:
                return Variant(a || b);
            default:
                return Variant(a != b);
        }
    }
    return IntegerOp(op, left, right, l, r);
}

int Sign(long double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

VariantRelationship FromSign(int s) {
    return s < 0 ? VariantRelationship::LessThan
                 : (s > 0 ? VariantRelationship::GreaterThan : VariantRelationship::Equal);
}

// Relation of two non-Null, non-array values.
VariantRelationship Relate(const Variant& left, const Variant& right, Class l, Class r) {
    if (l == Class::Empty && r == Class::Empty) return VariantRelationship::Equal;
    if ((l == Class::Text || l == Class::Empty) && (r == Class::Text || r == Class::Empty)) {
        // Texts compare case-sensitively in the Polish collation.
        const std::string_view a = l == Class::Text ? left.RawString() : std::string_view();
        const std::string_view b = r == Class::Text ? right.RawString() : std::string_view();
        return a == b ? VariantRelationship::Equal : FromSign(AnsiCompareStr(a, b));
    }
    if (l == Class::Text || r == Class::Text) {
        const Class other = l == Class::Text ? r : l;
        const VarType target = other == Class::Currency ? varCurrency
                               : other == Class::Date   ? varDate
                               : other == Class::Bool   ? varBoolean
                                                        : varDouble;
        const Variant converted = (l == Class::Text ? left : right).AsType(target);
        const Class c = ClassOf(converted);
        return l == Class::Text ? Relate(converted, right, c, r) : Relate(left, converted, l, c);
    }
    if (IsInteger(l) && IsInteger(r) && left.Type() != varUInt64 && right.Type() != varUInt64) {
        const std::int64_t a = left.RawInteger();
        const std::int64_t b = right.RawInteger();
        return FromSign(a < b ? -1 : (a > b ? 1 : 0));
    }
    // Beside a Currency the other number is taken as a Currency too (a real
    // rounded to four places) while it fits.
    auto fitsCurrency = [](const Variant& v) {
        return v.Type() != varUInt64 && std::fabs(v.ToDouble()) < 9.0e14;
    };
    if ((l == Class::Currency || r == Class::Currency) && l != Class::Date && r != Class::Date &&
        fitsCurrency(left) && fitsCurrency(right)) {
        const std::int64_t a = left.ToCurrency().Scaled;
        const std::int64_t b = right.ToCurrency().Scaled;
        return FromSign(a < b ? -1 : (a > b ? 1 : 0));
    }
    const double a = left.ToDouble();
    const double b = right.ToDouble();
    if (std::isnan(a) || std::isnan(b)) return VariantRelationship::NotEqual;
    return FromSign(Sign(static_cast<long double>(a) - static_cast<long double>(b)));
}

}  // namespace

Variant VarOp(VariantOp op, const Variant& left, const Variant& right) {
    if (op >= VariantOp::CmpEq) return Variant(VarCompare(op, left, right));
    Class l = ClassOf(left);
    Class r = ClassOf(right);
    if (l == Class::Array || r == Class::Array) RaiseVarInvalidOp();
    if (l == Class::Null || r == Class::Null) {
        // Three-valued logic: Null and False is False, Null or True is True.
        if (l != r && (op == VariantOp::And || op == VariantOp::Or)) {
            const Variant& known = l == Class::Null ? right : left;
            if (known.ToBool() == (op == VariantOp::Or)) return known;
        }
        return Variant::Null();
    }
    // Unassigned is 0 beside a number and the empty text beside a text.
    const Variant zero(std::int32_t{0});
    const Variant empty{std::string()};
    if (l == Class::Empty && r == Class::Empty) return VarOp(op, zero, zero);
    if (l == Class::Empty) return VarOp(op, r == Class::Text ? empty : zero, right);
    if (r == Class::Empty) return VarOp(op, left, l == Class::Text ? empty : zero);
    switch (op) {
        case VariantOp::Add:
        case VariantOp::Subtract:
        case VariantOp::Multiply:
        case VariantOp::Divide:
            return Arithmetic(op, left, right, l, r);
        case VariantOp::And:
        case VariantOp::Or:
        case VariantOp::Xor:
            return Logical(op, left, right, l, r);
        default:
            return IntegerOp(op, left, right, l, r);
    }
}

Variant VarNeg(const Variant& value) {
    switch (ClassOf(value)) {
        case Class::Null:
            return Variant::Null();
        case Class::Empty:
            return Variant(std::int32_t{0});
        case Class::Real:
            return value.Type() == varSingle
                       ? Variant::FromSingle(static_cast<float>(-value.RawDouble()))
                       : Variant(-value.RawDouble());
        case Class::Date:
            return Variant::FromDate(-value.RawDouble());
        case Class::Currency:
            if (value.RawInteger() == std::numeric_limits<std::int64_t>::min()) RaiseVarOverflow();
            return Variant(Currency::FromScaled(-value.RawInteger()));
        case Class::Text:
            return Variant(-value.ToDouble());
        case Class::Array:
            RaiseVarInvalidOp();
        default:
            if (value.Type() == varUInt64 ||
                value.RawInteger() == std::numeric_limits<std::int64_t>::min()) {
                return Variant(-value.ToDouble());
            }
            return IntegerResult(-value.RawInteger(), ClassOf(value) == Class::Int64);
    }
}

Variant VarNot(const Variant& value) {
    switch (ClassOf(value)) {
        case Class::Null:
            return Variant::Null();
        case Class::Empty:
            return Variant(std::int32_t{-1});
        case Class::Bool:
            return Variant(value.RawInteger() == 0);
        case Class::Array:
            RaiseVarInvalidOp();
        case Class::Text:
            if (value.RawString().find_first_not_of("0123456789+- ") != std::string::npos &&
                TextIsBool(value)) {
                return Variant(!value.ToBool());
            }
            [[fallthrough]];
        default: {
            const std::int64_t v = value.ToInt64();
            return IntegerResult(~v, ClassOf(value) == Class::Int64 ||
                                         v < std::numeric_limits<std::int32_t>::min() ||
                                         v > std::numeric_limits<std::int32_t>::max());
        }
    }
}

VariantRelationship VarCompareValue(const Variant& left, const Variant& right) {
    if (left.IsEmpty() || right.IsEmpty() || left.IsNull() || right.IsNull()) {
        return left.Type() == right.Type() ? VariantRelationship::Equal
                                           : VariantRelationship::NotEqual;
    }
    const Class l = ClassOf(left);
    const Class r = ClassOf(right);
    if (l == Class::Array || r == Class::Array) RaiseVarInvalidOp();
    return Relate(left, right, l, r);
}

bool VarCompare(VariantOp op, const Variant& left, const Variant& right) {
    const Class l = ClassOf(left);
    const Class r = ClassOf(right);
    if (l == Class::Array || r == Class::Array) RaiseVarInvalidOp();
    VariantRelationship rel;
    if (l == Class::Null || r == Class::Null) {
        // Null equals only Null and is less than any other value.
        rel = l == r ? VariantRelationship::Equal
                     : (l == Class::Null ? VariantRelationship::LessThan
                                         : VariantRelationship::GreaterThan);
    } else {
        rel = Relate(left, right, l, r);
    }
    switch (op) {
        case VariantOp::CmpEq:
            return rel == VariantRelationship::Equal;
        case VariantOp::CmpNe:
            return rel != VariantRelationship::Equal;
        case VariantOp::CmpLt:
            return rel == VariantRelationship::LessThan;
        case VariantOp::CmpLe:
            return rel == VariantRelationship::LessThan || rel == VariantRelationship::Equal;
        case VariantOp::CmpGt:
            return rel == VariantRelationship::GreaterThan;
        case VariantOp::CmpGe:
            return rel == VariantRelationship::GreaterThan || rel == VariantRelationship::Equal;
        default:
            RaiseVarInvalidOp();
    }
}

}  // namespace qo::platform
