#include "formmodel/formset/formul_field.h"

#include <array>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/convert_error.h"
#include "platform/float_format.h"
#include "platform/int_format.h"
#include "platform/variant_error.h"

namespace qo::formmodel {

namespace {

// Numbers of the form data are written with "." and no thousands separator.
const platform::FormatSettings& PointSettings() {
    static const platform::FormatSettings settings = [] {
        platform::FormatSettings s;
        s.DecimalSeparator = '.';
        s.ThousandSeparator.clear();
        return s;
    }();
    return settings;
}

// Dates of the form data: day, month and year with "-" between.
const platform::FormatSettings& DateSettings() {
    static const platform::FormatSettings settings = [] {
        platform::FormatSettings s;
        s.DateSeparator = '-';
        s.ShortDateFormat = "dd-MM-yyyy";
        return s;
    }();
    return settings;
}

[[noreturn]] void FormatError(const char* what, const std::string& symbol,
                              const std::string& value) {
    throw std::runtime_error("W polu " + symbol + " " + what + " \"" + value +
                             "\" ma nieprawidłowy format");
}

// A value written through a typed setter is read back as it is, not through its text.
bool HoldsTypedValue(const platform::Variant& v) {
    return !v.IsEmptyOrNull() && !v.IsString() && !v.IsArray();
}

// A text that cannot meet a number in a comparison is simply a different value.
bool SameValue(const platform::Variant& a, const platform::Variant& b) {
    try {
        return a == b;
    } catch (const platform::EVariantError&) {
        return false;
    } catch (const platform::EConvertError&) {
        return false;
    }
}

}  // namespace

void TFormulField::SetValue(const platform::Variant& AValue) {
    if (SameValue(FValue, AValue)) return;
    FValue = AValue;
    FModified = true;
}

std::string TFormulField::AsString() const { return platform::VarToStr(FValue); }

void TFormulField::SetAsString(std::string_view AText) { SetValue(platform::Variant(AText)); }

std::string TFormulField::ValueVisible() const {
    return existValueVisible ? FValueVisible : AsString();
}

void TFormulField::SetValueVisible(std::string_view AText) {
    if (FValueVisible == AText) return;
    FValueVisible = AText;
    FModified = true;
    existValueVisible = true;
}

bool TFormulField::AsBoolean() const {
    return FValue.IsString() ? !FValue.RawString().empty() : !FValue.IsEmpty();
}

void TFormulField::SetAsBoolean(bool AValue) { SetAsString(AValue ? "1" : ""); }

TBits TFormulField::AsBits() const {
    TBits bits;
    const std::string text = AsString();
    std::size_t pos = 0;
    for (std::size_t k = 1; pos < text.size(); ++k) {
        const char32_t ch = platform::NextUtf8CodePoint(text, pos);
        if (k >= 2 && k - 1 < bits.size() && ch == U'1') bits.set(k - 1);
    }
    return bits;
}

platform::Currency TFormulField::AsCurrency() const {
    if (HoldsTypedValue(FValue)) return FValue.ToCurrency();
    std::string text = AsString();
    if (text.empty()) return {};
    const std::string written = text;
    if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
    platform::Currency value;
    if (!platform::TryStrToCurr(text, value, PointSettings())) {
        FormatError("kwota", FSymbol, written);
    }
    return value;
}

void TFormulField::SetAsCurrency(platform::Currency AValue) { SetValue(platform::Variant(AValue)); }

platform::TDateTime TFormulField::AsDate() const {
    if (HoldsTypedValue(FValue)) return FValue.ToDate();
    const std::string text = AsString();
    platform::TDateTime date = 0;
    if (FDataType == TDataType::dt_Text) {
        if (platform::TryStrToDate(text, date, DateSettings())) return date;
        if (text.empty()) return 0;
        FormatError("data", FSymbol, text);
    }
    const std::size_t length = platform::Utf8Length(text);
    bool ok = false;
    if (text.find('-') != std::string::npos || length < 5) {
        std::string dateText = text;
        if (length == 4) {
            dateText = "01-01-" + text;
        } else if (length == 1 || length == 2) {
            dateText = "01-" + text + "-2000";
        }
        ok = platform::TryStrToDate(dateText, date, DateSettings());
    } else {
        double serial = 0;
        ok = platform::TryStrToFloat(text, serial, PointSettings());
        date = serial;
    }
    if (!ok) FormatError("data", FSymbol, text);
    return date;
}

void TFormulField::SetAsDate(platform::TDateTime AValue) {
    SetValue(platform::Variant::FromDate(AValue));
}

double TFormulField::AsFloat() const {
    if (HoldsTypedValue(FValue)) return FValue.ToDouble();
    const std::string text = AsString();
    double value = 0;
    if (!platform::TryStrToFloat(text, value, PointSettings())) {
        FormatError("liczba", FSymbol, text);
    }
    return value;
}

void TFormulField::SetAsFloat(double AValue) { SetValue(platform::Variant(AValue)); }

std::int64_t TFormulField::AsNumber() const {
    if (FValue.IsEmpty()) return 0;
    if (HoldsTypedValue(FValue)) return FValue.ToInt64();
    const std::string text = AsString();
    std::int64_t value = 0;
    if (!platform::TryStrToInt64(text, value)) FormatError("numer", FSymbol, text);
    return value;
}

void TFormulField::SetAsNumber(std::int64_t AValue) { SetValue(platform::Variant(AValue)); }

void TFormulField::SetBitsField(TFormulField* AField) {
    if (FBitsField == AField) return;
    FBitsField = AField;
    FModified = true;
}

void TFormulField::SetDataType(TDataType AType) {
    if (FDataType == AType) return;
    FDataType = AType;
    FModified = true;
}

TFormulField::TRare& TFormulField::Rare() {
    if (!FRare) FRare = std::make_unique<TRare>();
    return *FRare;
}

const std::string& TFormulField::DateFormatVisible() const {
    static const std::string kDefault = TRare().DateFormatVisible;
    return FRare ? FRare->DateFormatVisible : kDefault;
}

const std::string& TFormulField::LinkSymbols() const {
    static const std::string kNone;
    return FRare ? FRare->LinkSymbols : kNone;
}

void TFormulField::SetDateFormatVisible(std::string_view AFormat) {
    if (DateFormatVisible() == AFormat) return;
    Rare().DateFormatVisible = AFormat;
    FModified = true;
}

void TFormulField::SetLinkSymbols(std::string_view ASymbols) {
    if (LinkSymbols() == ASymbols) return;
    Rare().LinkSymbols = ASymbols;
    FModified = true;
}

void TFormulField::SetSymbol(std::string_view ASymbol) {
    if (FSymbol == ASymbol) return;
    FSymbol = ASymbol;
    FModified = true;
}

std::string DateToLongDateStr(platform::TDateTime ADate) {
    // The Polish long date names the month in the genitive ("26 grudnia 2026").
    static const std::array<const char*, 12> kMonths = {
        "stycznia", "lutego",   "marca",    "kwietnia",     "maja",      "czerwca",
        "lipca",    "sierpnia", "września", "października", "listopada", "grudnia"};
    int year = 0, month = 0, day = 0;
    platform::DecodeDate(ADate, year, month, day);
    return std::to_string(day) + " " + kMonths[month - 1] + " " + std::to_string(year);
}

}  // namespace qo::formmodel
