#include "platform/data_fields.h"

#include <cmath>

#include "platform/convert_error.h"
#include "platform/float_format.h"
#include "platform/text_case.h"

namespace qo::platform {

namespace {

const FieldValue kNullValue;

}  // namespace

Field::Field(std::string name, FieldType type, int size)
    : name_(std::move(name)), type_(type), size_(size) {}

Field::~Field() {
    if (data_set_) data_set_->DetachField(*this);
}

void Field::SetDataSet(DataSet* data_set) {
    if (data_set == data_set_) return;
    if (data_set_) data_set_->DetachField(*this);
    data_set_ = data_set;
    if (data_set_) data_set_->AttachField(*this);
}

const FieldValue& Field::Value() const {
    return data_set_ ? data_set_->ValueOf(*this) : kNullValue;
}

void Field::SetValue(FieldValue value) {
    if (!data_set_) throw DatabaseError("Field '" + name_ + "' has no dataset");
    if (read_only) throw DatabaseError("Field '" + name_ + "' cannot be modified");
    data_set_->SetValueOf(*this, std::move(value));
}

void Field::ConversionError(std::string_view what, std::string_view text) const {
    throw EConvertError("'" + std::string(text) + "' is not a valid " + std::string(what) +
                        " value for field '" + name_ + "'");
}

bool Field::IsNull() const { return std::holds_alternative<std::monostate>(Value()); }

void Field::Clear() { SetValue(std::monostate{}); }

bool Field::IsValidChar(char32_t ch) const {
    return valid_chars.empty() || valid_chars.find(ch) != std::u32string::npos;
}

std::string Field::DoGetText(bool) const { return AsString(); }

std::string Field::AsString() const {
    const FieldValue& v = Value();
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    if (auto* d = std::get_if<double>(&v)) {
        if (type_ == FieldType::Date || type_ == FieldType::Time || type_ == FieldType::DateTime)
            return GetText(false);
        return FloatToStr(*d, *settings);
    }
    return "";
}

void Field::SetAsString(std::string_view text) { SetValue(std::string(text)); }

double Field::AsFloat() const {
    const FieldValue& v = Value();
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    if (auto* s = std::get_if<std::string>(&v)) {
        double d = 0;
        if (!TryStrToFloat(*s, d, *settings)) ConversionError("floating point", *s);
        return d;
    }
    return 0.0;
}

void Field::SetAsFloat(double value) {
    switch (type_) {
        case FieldType::Integer:
            SetValue(static_cast<std::int64_t>(std::llround(value)));
            break;
        case FieldType::Boolean:
            SetValue(value != 0.0);
            break;
        case FieldType::String:
        case FieldType::Memo:
            SetValue(FloatToStr(value, *settings));
            break;
        default:
            SetValue(value);
            break;
    }
}

std::int64_t Field::AsInteger() const {
    const FieldValue& v = Value();
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&v)) {
        try {
            std::size_t used = 0;
            const long long n = std::stoll(*s, &used);
            if (used == s->size()) return n;
        } catch (const std::exception&) {
        }
        ConversionError("integer", *s);
    }
    if (std::holds_alternative<std::monostate>(v)) return 0;
    return static_cast<std::int64_t>(std::llround(AsFloat()));
}

void Field::SetAsInteger(std::int64_t value) {
    switch (type_) {
        case FieldType::Integer:
            SetValue(value);
            break;
        case FieldType::Boolean:
            SetValue(value != 0);
            break;
        case FieldType::String:
        case FieldType::Memo:
            SetValue(std::to_string(value));
            break;
        default:
            SetValue(static_cast<double>(value));
            break;
    }
}

bool Field::AsBoolean() const {
    const FieldValue& v = Value();
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
    if (auto* d = std::get_if<double>(&v)) return *d != 0.0;
    if (auto* s = std::get_if<std::string>(&v)) {
        if (SameText(*s, "True")) return true;
        if (SameText(*s, "False") || s->empty()) return false;
        ConversionError("boolean", *s);
    }
    return false;
}

void Field::SetAsBoolean(bool value) {
    switch (type_) {
        case FieldType::Boolean:
            SetValue(value);
            break;
        case FieldType::Integer:
            SetValue(std::int64_t{value ? 1 : 0});
            break;
        case FieldType::String:
        case FieldType::Memo:
            SetValue(std::string(value ? "True" : "False"));
            break;
        default:
            SetValue(value ? 1.0 : 0.0);
            break;
    }
}

TDateTime Field::AsDateTime() const { return IsNull() ? 0.0 : AsFloat(); }

void Field::SetAsDateTime(TDateTime value) { SetAsFloat(value); }

StringField::StringField(std::string name, int size)
    : Field(std::move(name), FieldType::String, size) {}

MemoField::MemoField(std::string name) : Field(std::move(name), FieldType::Memo) {}

IntegerField::IntegerField(std::string name) : Field(std::move(name), FieldType::Integer) {
    valid_chars = U"+-0123456789";
}

void IntegerField::SetAsString(std::string_view text) {
    if (text.empty()) {
        Clear();
        return;
    }
    std::string s(text);
    try {
        std::size_t used = 0;
        const long long n = std::stoll(s, &used);
        if (used == s.size()) {
            SetValue(static_cast<std::int64_t>(n));
            return;
        }
    } catch (const std::exception&) {
    }
    ConversionError("integer", text);
}

std::string IntegerField::DoGetText(bool display) const {
    if (IsNull()) return "";
    const std::string& format = display || edit_format.empty() ? display_format : edit_format;
    const std::int64_t value = AsInteger();
    if (format.empty()) return std::to_string(value);
    return FormatFloat(format, static_cast<double>(value), *settings);
}

BooleanField::BooleanField(std::string name) : Field(std::move(name), FieldType::Boolean) {}

void BooleanField::SetAsString(std::string_view text) {
    if (text.empty()) {
        Clear();
        return;
    }
    const auto semicolon = display_values.find(';');
    const std::string true_text = display_values.substr(0, semicolon);
    const std::string false_text =
        semicolon == std::string::npos ? std::string() : display_values.substr(semicolon + 1);
    auto starts = [&](const std::string& whole) {
        return text.size() <= whole.size() && SameText(whole.substr(0, text.size()), text);
    };
    if (starts(false_text)) {
        SetValue(false);
    } else if (starts(true_text)) {
        SetValue(true);
    } else {
        ConversionError("boolean", text);
    }
}

std::string BooleanField::DoGetText(bool) const {
    if (IsNull()) return "";
    const auto semicolon = display_values.find(';');
    if (AsBoolean()) return display_values.substr(0, semicolon);
    return semicolon == std::string::npos ? std::string() : display_values.substr(semicolon + 1);
}

FloatField::FloatField(std::string name, FieldType type) : Field(std::move(name), type) {
    valid_chars = U"+-0123456789Ee";
    valid_chars += static_cast<char32_t>(static_cast<unsigned char>(settings->DecimalSeparator));
}

void FloatField::SetAsString(std::string_view text) {
    if (text.empty()) {
        Clear();
        return;
    }
    double value = 0;
    if (!TryStrToFloat(text, value, *settings)) ConversionError("floating point", text);
    SetAsFloat(value);
}

void FloatField::SetAsFloat(double value) { SetValue(value); }

std::string FloatField::DoGetText(bool display) const {
    if (IsNull()) return "";
    const double value = AsFloat();
    const std::string& format = display || edit_format.empty() ? display_format : edit_format;
    if (!format.empty()) return FormatFloat(format, value, *settings);
    if (currency)
        return FloatToStrF(value, display ? FloatFormat::Currency : FloatFormat::Fixed, precision,
                           settings->CurrencyDecimals, *settings);
    return FloatToStrF(value, FloatFormat::General, precision, 0, *settings);
}

CurrencyField::CurrencyField(std::string name) : FloatField(std::move(name), FieldType::Currency) {
    currency = true;
}

DateTimeField::DateTimeField(std::string name, FieldType type) : Field(std::move(name), type) {}

void DateTimeField::SetAsString(std::string_view text) {
    if (text.empty()) {
        Clear();
        return;
    }
    TDateTime value = 0;
    switch (DataType()) {
        case FieldType::Date:
            value = StrToDate(text, *settings);
            break;
        case FieldType::Time:
            value = StrToTime(text, *settings);
            break;
        default:
            value = StrToDateTime(text, *settings);
            break;
    }
    SetValue(value);
}

std::string DateTimeField::DoGetText(bool display) const {
    if (IsNull()) return "";
    std::string format;
    if (display && !display_format.empty()) {
        format = display_format;
    } else if (DataType() == FieldType::Date) {
        format = settings->ShortDateFormat;
    } else if (DataType() == FieldType::Time) {
        format = settings->LongTimeFormat;
    } else {
        format = "c";
    }
    return FormatDateTime(format, AsFloat(), *settings);
}

}  // namespace qo::platform
