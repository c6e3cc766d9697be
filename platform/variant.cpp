#include "platform/variant.h"

#include <cmath>
#include <limits>

#include "platform/bool_text.h"
#include "platform/float_format.h"
#include "platform/int_format.h"

namespace qo::platform {
namespace {

using Kind = EVariantError::Kind;

constexpr std::size_t kMaxArrayElements = std::size_t{1} << 26;

bool IsSimpleElementType(VarType type) {
    switch (type) {
        case varSmallint:
        case varInteger:
        case varSingle:
        case varDouble:
        case varCurrency:
        case varDate:
        case varOleStr:
        case varBoolean:
        case varVariant:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varUInt64:
        case varString:
        case varUString:
            return true;
        default:
            return false;
    }
}

// Nearest integer, halves to even (the FPU's rounding of Variant conversions).
std::int64_t RoundReal(double value) {
    const double rounded = std::rint(value);
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) RaiseVarOverflow();
    return static_cast<std::int64_t>(rounded);
}

std::int64_t RoundCurrency(std::int64_t scaled) {
    std::int64_t q = scaled / Currency::kScale;
    const std::int64_t r = scaled % Currency::kScale;
    const std::int64_t half = Currency::kScale / 2;
    if (r > half || (r == half && (q & 1))) ++q;
    if (r < -half || (r == -half && (q & 1))) --q;
    return q;
}

Currency CurrencyFromInteger(std::int64_t value) {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / Currency::kScale;
    if (value > kLimit || value < -kLimit) RaiseVarOverflow();
    return Currency::FromScaled(value * Currency::kScale);
}

std::size_t ElementCount(const std::vector<std::pair<int, int>>& bounds) {
    std::size_t count = 1;
    for (const auto& [low, high] : bounds) {
        const long long length = static_cast<long long>(high) - low + 1;
        if (length < 0) RaiseVarError(Kind::ArrayCreate);
        if (length > 0 && count > kMaxArrayElements / static_cast<std::size_t>(length)) {
            RaiseVarError(Kind::ArrayCreate);
        }
        count *= static_cast<std::size_t>(length);
    }
    if (count > kMaxArrayElements) RaiseVarError(Kind::ArrayCreate);
    return count;
}

Variant ZeroOf(VarType type) {
    switch (type) {
        case varVariant:
            return Variant();
        case varString:
        case varOleStr:
        case varUString:
            return Variant::FromText(type, {});
        default:
            return Variant(std::int32_t{0}).AsType(type);
    }
}

const FormatSettings& PointSettings() {
    static const FormatSettings settings = [] {
        FormatSettings s;
        s.DecimalSeparator = '.';
        s.ThousandSeparator.clear();
        return s;
    }();
    return settings;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return !suffix.empty() && text.size() >= suffix.size() &&
           text.substr(text.size() - suffix.size()) == suffix;
}

void TrimBlanks(std::string_view& t) {
    static constexpr std::string_view kNbsp = "\u00A0";
    for (;;) {
        if (!t.empty() && (t.front() == ' ' || t.front() == '\t')) {
            t.remove_prefix(1);
        } else if (StartsWith(t, kNbsp)) {
            t.remove_prefix(kNbsp.size());
        } else if (!t.empty() && (t.back() == ' ' || t.back() == '\t')) {
            t.remove_suffix(1);
        } else if (EndsWith(t, kNbsp)) {
            t.remove_suffix(kNbsp.size());
        } else {
            return;
        }
    }
}

// The system's variant reading of a number text, as its OLE conversion
// does it: blanks around, a sign before or after the digits or parentheses
// for a negative, the currency symbol before or after, thousands separators
// in the integer part (a blank too where the separator is a no-break
// space), the decimal separator and an exponent. Gives the number in C
// form ("-1234.5e3").
bool CanonicalNumber(std::string_view t, const FormatSettings& s, std::string& out) {
    TrimBlanks(t);
    bool negative = false, sign = false, parens = false;
    for (bool more = true; more;) {
        more = false;
        if (!sign && !t.empty() && (t.front() == '+' || t.front() == '-')) {
            negative = t.front() == '-';
            sign = more = true;
            t.remove_prefix(1);
        } else if (!parens && !sign && !t.empty() && t.front() == '(') {
            parens = more = true;
            t.remove_prefix(1);
        } else if (StartsWith(t, s.CurrencyString)) {
            t.remove_prefix(s.CurrencyString.size());
            more = true;
        }
        TrimBlanks(t);
    }
    for (bool more = true; more;) {
        more = false;
        if (parens && !t.empty() && t.back() == ')') {
            parens = false;
            negative = more = true;
            t.remove_suffix(1);
        } else if (!sign && !t.empty() && (t.back() == '+' || t.back() == '-')) {
            negative = t.back() == '-';
            sign = more = true;
            t.remove_suffix(1);
        } else if (EndsWith(t, s.CurrencyString)) {
            t.remove_suffix(s.CurrencyString.size());
            more = true;
        }
        TrimBlanks(t);
    }
    if (parens || t.empty()) return false;
    const bool blankGroups = s.ThousandSeparator == "\u00A0";
    std::string digits;
    std::size_t i = 0;
    bool anyDigit = false;
    while (i < t.size()) {
        if (t[i] >= '0' && t[i] <= '9') {
            digits.push_back(t[i++]);
            anyDigit = true;
        } else if (anyDigit && !s.ThousandSeparator.empty() &&
                   t.substr(i, s.ThousandSeparator.size()) == s.ThousandSeparator) {
            i += s.ThousandSeparator.size();
        } else if (anyDigit && blankGroups && t[i] == ' ') {
            ++i;
        } else {
            break;
        }
    }
    if (i < t.size() && t[i] == s.DecimalSeparator) {
        digits.push_back('.');
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            digits.push_back(t[i++]);
            anyDigit = true;
        }
    }
    if (!anyDigit) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::string exponent = "e";
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) exponent.push_back(t[i++]);
        const std::size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') exponent.push_back(t[i++]);
        if (i == start) return false;
        digits += exponent;
    }
    if (i != t.size()) return false;
    out = (negative ? "-" : "") + digits;
    return true;
}

// A text read as a real: the system's reading first, Delphi's own after.
bool TextToReal(const std::string& text, const FormatSettings& settings, double& value) {
    std::string canonical;
    if (CanonicalNumber(text, settings, canonical) &&
        TryStrToFloat(canonical, value, PointSettings())) {
        return true;
    }
    return TryStrToFloat(text, value, settings);
}

bool TextToCurrency(const std::string& text, const FormatSettings& settings, Currency& value) {
    std::string canonical;
    if (CanonicalNumber(text, settings, canonical) &&
        TryStrToCurr(canonical, value, PointSettings())) {
        return true;
    }
    return TryStrToCurr(text, value, settings);
}

// A date as the system's variant conversion writes it: the short date
// unless the day is 1899-12-30, the long time unless it is midnight on
// another day (seconds count, milliseconds do not).
std::string DateText(TDateTime value, const FormatSettings& settings) {
    const bool hasDate = std::trunc(value) != 0;
    int hour, minute, second, msec;
    DecodeTime(value, hour, minute, second, msec);
    const bool hasTime = hour != 0 || minute != 0 || second != 0 || !hasDate;
    std::string text;
    if (hasDate) text = FormatDateTime("ddddd", value, settings);
    if (hasTime) {
        if (!text.empty()) text.push_back(' ');
        text += FormatDateTime("tt", value, settings);
    }
    return text;
}

}  // namespace

// ---- errors ----

void RaiseVarError(EVariantError::Kind kind) {
    switch (kind) {
        case Kind::TypeCast:
            throw EVariantError(kind, "Invalid variant type conversion");
        case Kind::InvalidOp:
            throw EVariantError(kind, "Invalid variant operation");
        case Kind::Overflow:
            throw EVariantError(kind, "Variant overflow");
        case Kind::BadIndex:
            throw EVariantError(kind, "Variant or safe array index out of bounds");
        case Kind::ArrayCreate:
            throw EVariantError(kind, "Error creating variant or safe array");
        case Kind::NotArray:
            throw EVariantError(kind, "Variant is not an array");
        case Kind::DivByZero:
            throw EVariantError(kind, "Division by zero");
        case Kind::ZeroDivide:
            throw EVariantError(kind, "Floating point division by zero");
    }
    throw EVariantError(kind, "Invalid variant operation");
}

void RaiseVarCastError(std::uint16_t fromType, std::uint16_t toType) {
    throw EVariantError(Kind::TypeCast, "Could not convert variant of type (" +
                                            VarTypeName(fromType) + ") into type (" +
                                            VarTypeName(toType) + ")");
}

void RaiseVarInvalidOp() { RaiseVarError(Kind::InvalidOp); }
void RaiseVarOverflow() { RaiseVarError(Kind::Overflow); }
void RaiseVarBadIndex() { RaiseVarError(Kind::BadIndex); }

std::string VarTypeName(VarType type) {
    if (type & varArray) {
        std::string name = "Array ";
        name += VarTypeName(type & varTypeMask);
        return name;
    }
    switch (type) {
        case varEmpty:
            return "Empty";
        case varNull:
            return "Null";
        case varSmallint:
            return "Smallint";
        case varInteger:
            return "Integer";
        case varSingle:
            return "Single";
        case varDouble:
            return "Double";
        case varCurrency:
            return "Currency";
        case varDate:
            return "Date";
        case varOleStr:
            return "OleStr";
        case 0x0009:
            return "Dispatch";
        case 0x000A:
            return "Error";
        case varBoolean:
            return "Boolean";
        case varVariant:
            return "Variant";
        case 0x000D:
            return "Unknown";
        case varShortInt:
            return "ShortInt";
        case varByte:
            return "Byte";
        case varWord:
            return "Word";
        case varLongWord:
            return "LongWord";
        case varInt64:
            return "Int64";
        case varUInt64:
            return "UInt64";
        case varString:
            return "String";
        case varUString:
            return "UnicodeString";
        default:
            return std::string(1, '$').append(IntToHex(type, 4));
    }
}

// ---- construction ----

Variant Variant::Raw(VarType type, std::int64_t bits) noexcept {
    Variant v;
    v.vt_ = type;
    v.i_ = bits;
    return v;
}

Variant Variant::Null() noexcept { return Raw(varNull, 0); }
Variant Variant::FromSmallint(std::int16_t value) noexcept { return Raw(varSmallint, value); }
Variant Variant::FromShortInt(std::int8_t value) noexcept { return Raw(varShortInt, value); }
Variant Variant::FromByte(std::uint8_t value) noexcept { return Raw(varByte, value); }
Variant Variant::FromWord(std::uint16_t value) noexcept { return Raw(varWord, value); }
Variant Variant::FromLongWord(std::uint32_t value) noexcept { return Raw(varLongWord, value); }
Variant Variant::FromUInt64(std::uint64_t value) noexcept {
    return Raw(varUInt64, static_cast<std::int64_t>(value));
}
Variant Variant::FromSingle(float value) noexcept {
    return Raw(varSingle, std::bit_cast<std::int64_t>(static_cast<double>(value)));
}
Variant Variant::FromDate(TDateTime value) noexcept {
    return Raw(varDate, std::bit_cast<std::int64_t>(value));
}
Variant Variant::FromText(VarType type, std::string value) noexcept {
    Variant v(std::move(value));
    v.vt_ = type == varOleStr || type == varUString ? type : varString;
    return v;
}

Variant Variant::CreateArray(const std::vector<std::pair<int, int>>& bounds, VarType elementType) {
    if (bounds.empty() || !IsSimpleElementType(elementType)) RaiseVarError(Kind::ArrayCreate);
    auto array = std::make_unique<VariantArray>();
    array->elementType = elementType;
    array->bounds = bounds;
    array->items.assign(ElementCount(bounds), ZeroOf(elementType));
    Variant v = Raw(varArray | elementType, 0);
    v.array_ = std::move(array);
    return v;
}

Variant Variant::ArrayOf(std::initializer_list<Variant> items) {
    return ArrayOf(std::vector<Variant>(items));
}

Variant Variant::ArrayOf(std::vector<Variant> items) {
    auto array = std::make_unique<VariantArray>();
    array->bounds = {{0, static_cast<int>(items.size()) - 1}};
    array->items = std::move(items);
    Variant v = Raw(varArray | varVariant, 0);
    v.array_ = std::move(array);
    return v;
}

bool Variant::IsOrdinal() const noexcept {
    switch (vt_) {
        case varSmallint:
        case varInteger:
        case varBoolean:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varUInt64:
            return true;
        default:
            return false;
    }
}

bool Variant::IsFloat() const noexcept {
    return vt_ == varSingle || vt_ == varDouble || vt_ == varCurrency;
}

// ---- conversions ----

std::int64_t Variant::ToInt64(const FormatSettings& settings) const {
    switch (vt_) {
        case varEmpty:
            return 0;
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varBoolean:
            return i_;
        case varUInt64:
            if (i_ < 0) RaiseVarOverflow();
            return i_;
        case varSingle:
        case varDouble:
        case varDate:
            return RoundReal(RawDouble());
        case varCurrency:
            return RoundCurrency(i_);
        case varString:
        case varOleStr:
        case varUString: {
            std::int64_t value = 0;
            if (TryStrToInt64(s_, value)) return value;
            double real = 0;
            if (TextToReal(s_, settings, real)) return RoundReal(real);
            bool flag = false;
            if (TryStrToBool(s_, flag, settings)) return flag ? -1 : 0;
            RaiseVarCastError(vt_, varInt64);
        }
        default:
            RaiseVarCastError(vt_, varInt64);
    }
}

std::int32_t Variant::ToInt32(const FormatSettings& settings) const {
    if (vt_ == varNull || IsArray()) RaiseVarCastError(vt_, varInteger);
    if (IsString()) {
        std::int32_t value = 0;
        if (TryStrToInt(s_, value)) return value;
    }
    const std::int64_t value = ToInt64(settings);
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        RaiseVarOverflow();
    }
    return static_cast<std::int32_t>(value);
}

double Variant::ToDouble(const FormatSettings& settings) const {
    switch (vt_) {
        case varEmpty:
            return 0;
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varBoolean:
            return static_cast<double>(i_);
        case varUInt64:
            return static_cast<double>(static_cast<std::uint64_t>(i_));
        case varSingle:
        case varDouble:
        case varDate:
            return RawDouble();
        case varCurrency:
            return static_cast<double>(i_) / Currency::kScale;
        case varString:
        case varOleStr:
        case varUString: {
            double value = 0;
            if (TextToReal(s_, settings, value)) return value;
            bool flag = false;
            if (TryStrToBool(s_, flag, settings)) return flag ? -1 : 0;
            RaiseVarCastError(vt_, varDouble);
        }
        default:
            RaiseVarCastError(vt_, varDouble);
    }
}

bool Variant::ToBool(const FormatSettings& settings) const {
    switch (vt_) {
        case varEmpty:
            return false;
        case varSingle:
        case varDouble:
        case varDate:
            return RawDouble() != 0;
        case varString:
        case varOleStr:
        case varUString: {
            bool flag = false;
            if (TryStrToBool(s_, flag, settings)) return flag;
            double value = 0;
            if (TextToReal(s_, settings, value)) return value != 0;
            RaiseVarCastError(vt_, varBoolean);
        }
        default:
            if (IsOrdinal() || vt_ == varCurrency) return i_ != 0;
            RaiseVarCastError(vt_, varBoolean);
    }
}

Currency Variant::ToCurrency(const FormatSettings& settings) const {
    switch (vt_) {
        case varEmpty:
            return Currency{};
        case varCurrency:
            return Currency::FromScaled(i_);
        case varSingle:
        case varDouble:
        case varDate:
            return Currency::FromDouble(RawDouble());
        case varUInt64:
            if (i_ < 0) RaiseVarOverflow();
            return CurrencyFromInteger(i_);
        case varString:
        case varOleStr:
        case varUString: {
            Currency value;
            if (TextToCurrency(s_, settings, value)) return value;
            bool flag = false;
            if (TryStrToBool(s_, flag, settings)) return CurrencyFromInteger(flag ? -1 : 0);
            RaiseVarCastError(vt_, varCurrency);
        }
        default:
            if (IsOrdinal()) return CurrencyFromInteger(i_);
            RaiseVarCastError(vt_, varCurrency);
    }
}

TDateTime Variant::ToDate(const FormatSettings& settings) const {
    if (IsString()) {
        TDateTime value = 0;
        if (TryStrToDateTime(s_, value, settings)) return value;
        RaiseVarCastError(vt_, varDate);
    }
    if (vt_ == varNull || IsArray()) RaiseVarCastError(vt_, varDate);
    return ToDouble(settings);
}

std::string Variant::ToString(const FormatSettings& settings) const {
    switch (vt_) {
        case varEmpty:
            return {};
        case varString:
        case varOleStr:
        case varUString:
            return s_;
        case varBoolean:
            return i_ ? "True" : "False";
        case varSingle:
            // The single's exact value, widened: 0.1 shows as 0,100000001490116.
            return FloatToStr(RawDouble(), settings);
        case varDouble:
            return FloatToStr(RawDouble(), settings);
        case varDate:
            return DateText(RawDouble(), settings);
        case varCurrency:
            return CurrToStr(Currency::FromScaled(i_), settings);
        case varUInt64:
            return std::to_string(static_cast<std::uint64_t>(i_));
        default:
            if (IsOrdinal()) return std::to_string(i_);
            RaiseVarCastError(vt_, varString);
    }
}

Variant Variant::AsType(VarType type, const FormatSettings& settings) const {
    if (type == vt_ || type == varVariant) return *this;
    if (type & varArray) {
        if (!IsArray()) RaiseVarCastError(vt_, type);
        const VarType element = type & varTypeMask;
        Variant result = CreateArray(array_->bounds, element);
        for (std::size_t i = 0; i < array_->items.size(); ++i) {
            result.array_->items[i] = array_->items[i].AsType(element, settings);
        }
        return result;
    }
    if (IsArray()) RaiseVarCastError(vt_, type);
    if (vt_ == varNull && type != varEmpty) RaiseVarCastError(vt_, type);
    auto ranged = [&](std::int64_t low, std::int64_t high) {
        const std::int64_t value = ToInt64(settings);
        if (value < low || value > high) RaiseVarOverflow();
        return Raw(type, value);
    };
    switch (type) {
        case varEmpty:
            return Variant();
        case varNull:
            return Null();
        case varSmallint:
            return ranged(-32768, 32767);
        case varInteger:
            return Variant(ToInt32(settings));
        case varShortInt:
            return ranged(-128, 127);
        case varByte:
            return ranged(0, 255);
        case varWord:
            return ranged(0, 65535);
        case varLongWord:
            return ranged(0, 4294967295LL);
        case varInt64:
            return Variant(ToInt64(settings));
        case varUInt64: {
            if (vt_ == varUInt64) return *this;
            return ranged(0, std::numeric_limits<std::int64_t>::max());
        }
        case varBoolean:
            return Variant(ToBool(settings));
        case varSingle: {
            const double value = ToDouble(settings);
            if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
                RaiseVarOverflow();
            }
            return FromSingle(static_cast<float>(value));
        }
        case varDouble:
            return Variant(ToDouble(settings));
        case varCurrency:
            return Variant(ToCurrency(settings));
        case varDate:
            return FromDate(ToDate(settings));
        case varString:
        case varOleStr:
        case varUString:
            return FromText(type, ToString(settings));
        default:
            RaiseVarCastError(vt_, type);
    }
}

// ---- arrays ----

int Variant::ArrayDimCount() const {
    if (!IsArray()) RaiseVarError(Kind::NotArray);
    return static_cast<int>(array_->bounds.size());
}

int Variant::ArrayLowBound(int dim) const {
    if (!IsArray()) RaiseVarError(Kind::NotArray);
    if (dim < 1 || dim > static_cast<int>(array_->bounds.size())) RaiseVarBadIndex();
    return array_->bounds[dim - 1].first;
}

int Variant::ArrayHighBound(int dim) const {
    if (!IsArray()) RaiseVarError(Kind::NotArray);
    if (dim < 1 || dim > static_cast<int>(array_->bounds.size())) RaiseVarBadIndex();
    return array_->bounds[dim - 1].second;
}

namespace {

std::size_t Offset(const VariantArray& array, std::initializer_list<int> indices) {
    if (indices.size() != array.bounds.size()) RaiseVarBadIndex();
    std::size_t offset = 0;
    auto bound = array.bounds.begin();
    for (int index : indices) {
        const auto [low, high] = *bound++;
        if (index < low || index > high) RaiseVarBadIndex();
        offset = offset * static_cast<std::size_t>(high - low + 1) +
                 static_cast<std::size_t>(index - low);
    }
    return offset;
}

}  // namespace

const Variant& Variant::GetElement(std::initializer_list<int> indices) const {
    if (!IsArray()) RaiseVarError(Kind::NotArray);
    return array_->items[Offset(*array_, indices)];
}

void Variant::PutElement(std::initializer_list<int> indices, const Variant& value) {
    if (!IsArray()) RaiseVarError(Kind::NotArray);
    Variant& slot = array_->items[Offset(*array_, indices)];
    slot = array_->elementType == varVariant ? value : value.AsType(array_->elementType);
}

void Variant::ArrayRedim(int highBound) {
    if (!IsArray()) RaiseVarError(Kind::NotArray);
    VariantArray& old = *array_;
    auto bounds = old.bounds;
    bounds.back().second = highBound;
    auto resized = std::make_unique<VariantArray>();
    resized->elementType = old.elementType;
    resized->bounds = bounds;
    resized->items.assign(ElementCount(bounds), ZeroOf(old.elementType));
    // Copy the elements both shapes hold: walk the old offsets row by row.
    const auto oldLast = old.bounds.back();
    const std::size_t oldRow = static_cast<std::size_t>(oldLast.second - oldLast.first + 1);
    const std::size_t newRow = static_cast<std::size_t>(highBound - oldLast.first + 1);
    const std::size_t keep = std::min(oldRow, newRow);
    const std::size_t rows = oldRow == 0 ? 0 : old.items.size() / oldRow;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < keep; ++c) {
            resized->items[r * newRow + c] = std::move(old.items[r * oldRow + c]);
        }
    }
    array_ = std::move(resized);
}

std::string VarToStr(const Variant& value, const FormatSettings& settings) {
    return value.IsNull() ? std::string() : value.ToString(settings);
}

}  // namespace qo::platform
