#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data_set.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"

namespace qo::platform {

// A field of a data set: a named, typed value of the current record with text conversions and
// display and edit formats, as the framework's field classes behave.
class Field {
public:
    Field(std::string name, FieldType type, int size = 0);
    virtual ~Field();
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    int Size() const { return size_; }
    DataSet* GetDataSet() const { return data_set_; }
    // Moves the field to another data set (or none); owned fields are added with AddField.
    virtual void SetDataSet(DataSet* data_set);

    bool IsNull() const;
    virtual void Clear();

    // The text shown (display) or edited.
    std::string GetText(bool display) const { return DoGetText(display); }
    std::string DisplayText() const { return GetText(true); }
    std::string Text() const { return GetText(false); }
    // Text typed into the field.
    virtual void SetText(std::string_view text) { SetAsString(text); }

    virtual std::string AsString() const;
    virtual void SetAsString(std::string_view text);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double value);
    virtual std::int64_t AsInteger() const;
    virtual void SetAsInteger(std::int64_t value);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual double AsCurrency() const { return AsFloat(); }
    virtual void SetAsCurrency(double value) { SetAsFloat(value); }
    virtual TDateTime AsDateTime() const;
    virtual void SetAsDateTime(TDateTime value);

    // Whether a typed character is accepted; empty accepts everything.
    bool IsValidChar(char32_t ch) const;

    std::string display_label;
    std::string display_format;
    std::string edit_format;
    std::u32string valid_chars;
    int display_width = 0;
    bool visible = true;
    bool read_only = false;
    // The format settings the conversions use.
    const FormatSettings* settings = &DefaultFormatSettings();

protected:
    virtual std::string DoGetText(bool display) const;
    const FieldValue& Value() const;
    void SetValue(FieldValue value);
    // "'X' is not a valid ... value for field 'Name'".
    [[noreturn]] void ConversionError(std::string_view what, std::string_view text) const;

private:
    std::string name_;
    FieldType type_;
    int size_;
    DataSet* data_set_ = nullptr;
};

class StringField : public Field {
public:
    explicit StringField(std::string name, int size = 20);
};

class MemoField : public Field {
public:
    explicit MemoField(std::string name);
};

class IntegerField : public Field {
public:
    explicit IntegerField(std::string name);
    void SetAsString(std::string_view text) override;

protected:
    std::string DoGetText(bool display) const override;
};

class BooleanField : public Field {
public:
    explicit BooleanField(std::string name);
    void SetAsString(std::string_view text) override;
    // "True;False" as the framework's default.
    std::string display_values = "True;False";

protected:
    std::string DoGetText(bool display) const override;
};

class FloatField : public Field {
public:
    explicit FloatField(std::string name, FieldType type = FieldType::Float);
    void SetAsString(std::string_view text) override;
    void SetAsFloat(double value) override;

    // Amount look: currency format without a display format, fixed decimals when editing.
    bool currency = false;
    int precision = 15;

protected:
    std::string DoGetText(bool display) const override;
};

// The framework's currency field: a float field with the currency flag.
class CurrencyField : public FloatField {
public:
    explicit CurrencyField(std::string name);
};

class DateTimeField : public Field {
public:
    explicit DateTimeField(std::string name, FieldType type = FieldType::DateTime);
    void SetAsString(std::string_view text) override;

protected:
    std::string DoGetText(bool display) const override;
};

class DateField : public DateTimeField {
public:
    explicit DateField(std::string name) : DateTimeField(std::move(name), FieldType::Date) {}
};

class TimeField : public DateTimeField {
public:
    explicit TimeField(std::string name) : DateTimeField(std::move(name), FieldType::Time) {}
};

}  // namespace qo::platform
