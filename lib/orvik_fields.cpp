#include "lib/orvik_fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/convert_error.h"
#include "platform/currency.h"
#include "platform/float_format.h"
#include "platform/math_parser.h"

namespace qo::lib {

namespace p = platform;

namespace {

constexpr const char* kBadNumber = "Błędnie wpisana liczba lub działanie.";
constexpr const char* kBadAmount = "Błędnie wpisana kwota lub działanie.";
constexpr const char* kNegative = "Kwota nie powinna być ujemna.";
constexpr const char* kWholeZloty = "Należy wpisać kwotę zaokrągloną do pełnych złotych.";

bool EditingState(const p::DataSet* ds) {
    return ds && (ds->Editing() || ds->State() == p::DataSetState::SetKey);
}

// A memo field kept beside a float field: its error text ("E") or its formula ("F").
std::unique_ptr<p::MemoField> Companion(const std::string& owner, const char* suffix,
                                        p::DataSet* data_set) {
    auto field = std::make_unique<p::MemoField>(owner + suffix);
    field->SetDataSet(data_set);
    return field;
}

std::string YearMonthDay(int y, int m, int d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", y, m, d);
    return buf;
}

}  // namespace

TOrvikFloatField::TOrvikFloatField(std::string name)
    : TOrvikFloatField(std::move(name), p::FieldType::Float, false) {}

TOrvikFloatField::TOrvikFloatField(std::string name, p::FieldType type, bool currency_field)
    : p::FloatField(std::move(name), type) {
    currency = currency_field;
    FDecimal = currency ? settings->CurrencyDecimals : -1;
    OrgValidChars = valid_chars;
    valid_chars += U"()*/";
}

TOrvikFloatField::~TOrvikFloatField() = default;

void TOrvikFloatField::MakeCompanions() {
    if (!ErrorField_) ErrorField_ = Companion(FieldName(), "E", GetDataSet());
    if (!FormulaField_) FormulaField_ = Companion(FieldName(), "F", GetDataSet());
}

void TOrvikFloatField::FreeCompanions() {
    ErrorField_.reset();
    FormulaField_.reset();
}

void TOrvikFloatField::Loaded() {
    loading_ = false;
    if (FAutoCalc) {
        if (FIntFields && !FormulaField_) {
            FormulaField_ = Companion(FieldName(), "F", GetDataSet());
        } else if (!FIntFields) {
            FormulaField_.reset();
        }
    }
    if (!ErrorField_ && FIntFields) ErrorField_ = Companion(FieldName(), "E", GetDataSet());
}

void TOrvikFloatField::SetAutoCalc(bool value) {
    if (EditingState(GetDataSet()))
        throw std::logic_error("AutoCalc: (" + FieldName() + ") Tabela jest w trybie edycji.");
    if (value == FAutoCalc) return;
    FAutoCalc = value;
    if (value) {
        valid_chars = OrgValidChars + U"()*/";
        if (FIntFields) MakeCompanions();
    } else {
        valid_chars = OrgValidChars;
        FreeCompanions();
    }
}

void TOrvikFloatField::SetIntFields(bool value) {
    if (value == FIntFields) return;
    FIntFields = value;
    if (loading_ || !FAutoCalc) return;
    if (value)
        MakeCompanions();
    else
        FreeCompanions();
}

void TOrvikFloatField::SetDataSet(p::DataSet* data_set) {
    p::FloatField::SetDataSet(data_set);
    if (ErrorField_) ErrorField_->SetDataSet(data_set);
    if (FormulaField_) FormulaField_->SetDataSet(data_set);
}

std::string TOrvikFloatField::ErrorText() const {
    return ErrorField_ ? ErrorField_->AsString() : FErrorText;
}

void TOrvikFloatField::SetErrorText(std::string_view text) {
    if (ErrorField_)
        ErrorField_->SetAsString(text);
    else
        FErrorText = text;
}

std::string TOrvikFloatField::AsFormula() const {
    return FormulaField_ ? FormulaField_->AsString() : FFormulaText;
}

void TOrvikFloatField::SetAsFormula(std::string_view text) {
    if (FormulaField_)
        FormulaField_->SetAsString(text);
    else
        FFormulaText = text;
}

void TOrvikFloatField::SetError(TFloatFieldErrType type, TErrorRange range, std::string_view text) {
    err = type;
    FErrorRange = range;
    SetErrorText(text);
}

void TOrvikFloatField::Clear() {
    p::FloatField::Clear();
    if (ErrorField_) ErrorField_->Clear();
    SetAsFormula("");
}

void TOrvikFloatField::SetAsString(std::string_view text) {
    if (text.empty()) {
        Clear();
        return;
    }
    if (!FAutoCalc) {
        ClearError();
        p::FloatField::SetAsString(text);
        return;
    }
    double value = 0;
    bool evaluated = true;
    try {
        value = p::EvaluateFormula(text, *settings);
    } catch (const p::MathParserError&) {
        evaluated = false;
    }
    if (evaluated) {
        ClearError();
        SetAsFloat(value);
    } else {
        SetAsFloat(0.0);
        SetError(ffet_formula, er_High, kBadNumber);
    }
    SetAsFormula(text);
    DoCalc();
}

void TOrvikFloatField::DoCalc() {
    if (!OnCalc) return;
    const std::string before = AsFormula();
    std::string formula = before;
    const bool had_error = err != ffet_none;
    OnCalc(*this, formula, had_error);
    if (had_error) {
        err = ffet_formula;
        FErrorRange = er_High;
    }
    if (formula != before) SetAsFormula(formula);
}

double TOrvikFloatField::RoundValue(double value, TRoundType type, int decimal) {
    if (type == rt_None) return value;
    const double scale = std::pow(10.0, std::abs(decimal));
    const double shifted = decimal >= 0 ? value * scale : value / scale;
    // Every kind takes the four-decimal step first, so 1.13 * 100 (112.99999...) stays 113.
    const std::int64_t fixed = p::Currency::FromDouble(shifted).Scaled;
    std::int64_t whole = fixed / p::Currency::kScale;
    const std::int64_t fraction = std::llabs(fixed % p::Currency::kScale);
    const std::int64_t away = fixed < 0 ? -1 : 1;
    if (type == rt_Round && fraction >= p::Currency::kScale / 2) whole += away;
    if (type == rt_RoundUp && fraction > 0) whole += away;
    const double result =
        decimal >= 0 ? static_cast<double>(whole) / scale : static_cast<double>(whole) * scale;
    return p::Currency::FromDouble(result).ToDouble();
}

void TOrvikFloatField::SetAsFloat(double value) {
    SetAsFormula("");
    if (RoundDec) value = RoundValue(value, RoundType, FDecimal);
    p::FloatField::SetAsFloat(value);
}

void TOrvikFloatField::ReadFailed(const char* text) const {
    err = ffet_formula;
    FErrorRange = er_High;
    if (!ErrorField_) {
        FErrorText = text;
    } else if (GetDataSet() && GetDataSet()->Editing()) {
        ErrorField_->SetAsString(text);
    }
}

double TOrvikFloatField::AsFloat() const {
    try {
        return p::FloatField::AsFloat();
    } catch (const std::exception&) {
        ReadFailed(kBadNumber);
        return 0.0;
    }
}

double TOrvikFloatField::AsCurrency() const {
    try {
        return p::FloatField::AsFloat();
    } catch (const std::exception&) {
        ReadFailed(kBadAmount);
        return 0.0;
    }
}

std::string TOrvikFloatField::DoGetText(bool display) const {
    if (FAutoCalc && (!display || (err == ffet_formula && AlwaysVisibleIncorrectFormula))) {
        if (FIntFields && !FormulaField_)
            throw std::logic_error("TOrvikFloatField " + FieldName() + ": no formula field");
        const std::string formula = AsFormula();
        if (!formula.empty()) return formula;
    }
    return p::FloatField::DoGetText(display);
}

TOrvikCurrencyField::TOrvikCurrencyField(std::string name)
    : TOrvikFloatField(std::move(name), p::FieldType::Currency, true) {}

std::string TOrvikCurrencyField::GetCurrDisplayFormat() const {
    std::string format;
    if (FDecimal == 0) format = ",#0";
    if (FDecimal > 0) format = ",#0." + std::string(static_cast<std::size_t>(FDecimal), '0');
    // A symbol alone is no number format: it goes only after a format.
    if (AddCurrSymbol && !format.empty()) format += " zł";
    return format;
}

std::string TOrvikCurrencyField::GetCurrEditFormat() const {
    if (FDecimal == 0) return "#0";
    if (FDecimal > 0) return "#0." + std::string(static_cast<std::size_t>(FDecimal), '0');
    return "";
}

void TOrvikCurrencyField::SetCurrAutoDisplayFormat(bool value) {
    FCurrAutoDisplayFormat = value;
    if (value && currency) display_format = GetCurrDisplayFormat();
}

void TOrvikCurrencyField::SetCurrAutoEditFormat(bool value) {
    FCurrAutoEditFormat = value;
    if (value && currency) edit_format = GetCurrEditFormat();
}

void TOrvikCurrencyField::SetDecimal(int value) {
    FDecimal = value;
    if (FCurrAutoDisplayFormat) SetCurrAutoDisplayFormat(true);
    if (FCurrAutoEditFormat) SetCurrAutoEditFormat(true);
}

void TOrvikCurrencyField::WholeZlotyCheck(std::string_view text) {
    const bool has_decimals = text.find_first_of(",.") != std::string_view::npos;
    if ((FDecimal == 0 || FOldDecimal == 0) && has_decimals) {
        FOldDecimal = 0;
        if (FDecimal != 2) SetDecimal(2);
        SetError(ffet_currformat, er_Low, kWholeZloty);
    } else if (FOldDecimal != -1 && FOldDecimal != FDecimal) {
        SetDecimal(FOldDecimal);
        if (err == ffet_currformat) ClearError();
    }
}

void TOrvikCurrencyField::SetAsFloat(double value) {
    TOrvikFloatField::SetAsFloat(value);
    if (!AcceptNegative) {
        if (value < -0.000001)
            SetError(ffet_negative, er_Mid, kNegative);
        else if (err == ffet_negative)
            ClearError();
        return;
    }
    if (FCurrAutoDisplayFormat && FCurrAutoEditFormat)
        WholeZlotyCheck(p::FloatToStr(value, *settings));
}

void TOrvikCurrencyField::SetAsString(std::string_view text) {
    if (text.empty()) {
        Clear();
        return;
    }
    if (!FAutoCalc) {
        ClearError();
        p::FloatField::SetAsString(text);
        return;
    }
    double value = 0;
    bool evaluated = true;
    try {
        value = p::Currency::FromDouble(p::EvaluateFormula(text, *settings)).ToDouble();
    } catch (const std::exception&) {
        evaluated = false;
    }
    if (evaluated) {
        ClearError();
        if (FCurrAutoDisplayFormat && FCurrAutoEditFormat) WholeZlotyCheck(text);
        SetAsCurrency(value);
    } else {
        SetAsFloat(0.0);
        SetError(ffet_formula, er_High, kBadAmount);
    }
    SetAsFormula(text);
    DoCalc();
}

TOrvikDateTimeField::TOrvikDateTimeField(std::string name, p::FieldType type)
    : p::DateTimeField(std::move(name), type) {}

void TOrvikDateTimeField::SetNullDateValue(std::string_view text) {
    // Year, one separator, month, one separator, day.
    auto number = [&](std::size_t& pos, int& out) {
        const std::size_t start = pos;
        out = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9)
            out = out * 10 + (text[pos++] - '0');
        return pos > start;
    };
    std::size_t pos = 0;
    int y = 0, m = 0, d = 0;
    p::TDateTime date = 0;
    const bool ok = number(pos, y) && pos++ < text.size() && number(pos, m) &&
                    pos++ < text.size() && number(pos, d) && pos == text.size() &&
                    p::TryEncodeDate(y, m, d, date);
    if (!ok) throw p::EConvertError("Nieprawidłowa data");
    FNullDateValue = YearMonthDay(y, m, d);
}

std::string TOrvikDateTimeField::DoGetText(bool display) const {
    if (!NullDateText.empty()) {
        if (IsNull()) return NullDateText;
        int y = 0, m = 0, d = 0;
        p::DecodeDate(AsDateTime(), y, m, d);
        if (YearMonthDay(y, m, d) == FNullDateValue) return NullDateText;
    }
    return p::DateTimeField::DoGetText(display);
}

void TOrvikDateTimeField::SetAsString(std::string_view text) {
    try {
        p::DateTimeField::SetAsString(text);
    } catch (const p::EConvertError&) {
        if (DataType() == p::FieldType::Date)
            throw p::EConvertError(
                "Błąd daty ! Wpisz datę w formacie: " + settings->ShortDateFormat + ".");
        if (DataType() == p::FieldType::Time)
            throw p::EConvertError(
                "Wpisany tekst nie jest prawidłowym czasem. Wpisz czas w formacie: " +
                settings->ShortTimeFormat + ".");
        throw;
    }
}

TiFloatField::TiFloatField(std::string name) : TOrvikFloatField(std::move(name)) {
    SetIntFields(false);
    SetAutoCalc(false);
}

TiCurrencyField::TiCurrencyField(std::string name) : TOrvikCurrencyField(std::move(name)) {
    SetIntFields(false);
    SetAutoCalc(false);
}

void RegisterOrvikFieldClasses() {
    using p::FieldDef;
    using p::FieldType;
    p::RegisterFieldClass(FieldType::String, [](const FieldDef& d) {
        return std::make_unique<TiStringField>(d.name, d.size);
    });
    p::RegisterFieldClass(FieldType::Integer, [](const FieldDef& d) {
        return std::make_unique<TOrvikIntegerField>(d.name);
    });
    p::RegisterFieldClass(FieldType::Boolean, [](const FieldDef& d) {
        return std::make_unique<TOrvikBooleanField>(d.name);
    });
    p::RegisterFieldClass(FieldType::Float,
                          [](const FieldDef& d) { return std::make_unique<TiFloatField>(d.name); });
    p::RegisterFieldClass(FieldType::Currency, [](const FieldDef& d) {
        return std::make_unique<TiCurrencyField>(d.name);
    });
    p::RegisterFieldClass(FieldType::Date,
                          [](const FieldDef& d) { return std::make_unique<TiDateField>(d.name); });
    p::RegisterFieldClass(FieldType::Time,
                          [](const FieldDef& d) { return std::make_unique<TiTimeField>(d.name); });
}

}  // namespace qo::lib
