#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data_fields.h"

namespace qo::lib {

enum TRoundType { rt_None, rt_Round, rt_RoundUp, rt_Trunc };
// The weight of a field's error (er_Info is never set by these classes).
enum TErrorRange { er_None, er_Info, er_Low, er_Mid, er_High };
enum TFloatFieldErrType { ffet_none, ffet_formula, ffet_negative, ffet_currformat };

// Called after a formula was typed: the handler may change the formula; `err` tells whether
// the field has an error now.
using TOnCalcEvent = std::function<void(platform::Field& sender, std::string& formula, bool err)>;

// What every field of the library answers: its error and its formula.
class IOrvikField {
public:
    virtual ~IOrvikField() = default;
    virtual std::string GetErrorText() const = 0;
    virtual std::string GetFormulaText() const = 0;
    virtual TErrorRange GetErrorRange() const = 0;
};

// A field of the framework's kind that has neither an error nor a formula.
template <class Field>
class TOrvikPlainField : public Field, public IOrvikField {
public:
    using Field::Field;
    std::string GetErrorText() const override { return {}; }
    std::string GetFormulaText() const override { return {}; }
    TErrorRange GetErrorRange() const override { return er_None; }
};

class TOrvikStringField : public TOrvikPlainField<platform::StringField> {
public:
    using TOrvikPlainField::TOrvikPlainField;
};

class TOrvikIntegerField : public TOrvikPlainField<platform::IntegerField> {
public:
    using TOrvikPlainField::TOrvikPlainField;
};

class TOrvikBooleanField : public TOrvikPlainField<platform::BooleanField> {
public:
    using TOrvikPlainField::TOrvikPlainField;
};

// A number field that accepts a typed formula (with AutoCalc), rounds what it stores and keeps
// an error state; input errors never raise, they become the field's error.
class TOrvikFloatField : public platform::FloatField, public IOrvikField {
public:
    explicit TOrvikFloatField(std::string name);
    ~TOrvikFloatField() override;

    bool AutoCalc() const { return FAutoCalc; }
    // Raises when the data set is being edited.
    void SetAutoCalc(bool value);
    int Decimal() const { return FDecimal; }
    virtual void SetDecimal(int value) { FDecimal = value; }
    bool IntFields() const { return FIntFields; }
    void SetIntFields(bool value);
    bool RoundDec = true;
    TRoundType RoundType = rt_None;
    bool AlwaysVisibleIncorrectFormula = true;
    TOnCalcEvent OnCalc;

    std::string ErrorText() const;
    void SetErrorText(std::string_view text);
    std::string AsFormula() const;
    void SetAsFormula(std::string_view text);
    TFloatFieldErrType Err() const { return err; }
    platform::Field* ErrorField() const { return ErrorField_.get(); }
    platform::Field* FormulaField() const { return FormulaField_.get(); }

    // After the field's properties were read (a declared field): makes or frees the companions.
    void Loaded();

    void SetDataSet(platform::DataSet* data_set) override;
    void Clear() override;
    void SetAsString(std::string_view text) override;
    void SetAsFloat(double value) override;
    double AsFloat() const override;
    double AsCurrency() const override;

    std::string GetErrorText() const override { return ErrorText(); }
    std::string GetFormulaText() const override { return AsFormula(); }
    TErrorRange GetErrorRange() const override { return FErrorRange; }

    // Rounds as a store does: to `decimal` places (negative: to tens, hundreds ...) in fixed
    // point with four decimals.
    static double RoundValue(double value, TRoundType type, int decimal);

protected:
    TOrvikFloatField(std::string name, platform::FieldType type, bool currency_field);
    std::string DoGetText(bool display) const override;
    void DoCalc();
    void SetError(TFloatFieldErrType type, TErrorRange range, std::string_view text);
    void ClearError() { SetError(ffet_none, er_None, ""); }
    void MakeCompanions();
    void FreeCompanions();
    // A stored value that does not read as a number: the field takes the error with `text`.
    void ReadFailed(const char* text) const;

    bool FAutoCalc = false;
    int FDecimal = -1;
    bool FIntFields = true;
    std::u32string OrgValidChars;
    mutable std::string FErrorText;
    std::string FFormulaText;
    mutable TFloatFieldErrType err = ffet_none;
    mutable TErrorRange FErrorRange = er_None;
    bool loading_ = false;

private:
    std::unique_ptr<platform::MemoField> ErrorField_;
    std::unique_ptr<platform::MemoField> FormulaField_;
};

// An amount field: currency formats, no negative amounts on request, and the whole-złoty check.
class TOrvikCurrencyField : public TOrvikFloatField {
public:
    explicit TOrvikCurrencyField(std::string name);

    bool AcceptNegative = true;
    bool AddCurrSymbol = false;
    bool CurrAutoDisplayFormat() const { return FCurrAutoDisplayFormat; }
    void SetCurrAutoDisplayFormat(bool value);
    bool CurrAutoEditFormat() const { return FCurrAutoEditFormat; }
    void SetCurrAutoEditFormat(bool value);
    virtual std::string GetCurrDisplayFormat() const;
    virtual std::string GetCurrEditFormat() const;

    void SetDecimal(int value) override;
    void SetAsFloat(double value) override;
    void SetAsString(std::string_view text) override;

private:
    void WholeZlotyCheck(std::string_view text);

    bool FCurrAutoDisplayFormat = false;
    bool FCurrAutoEditFormat = false;
    int FOldDecimal = -1;
};

// Date and time fields that show a chosen text for an empty date.
class TOrvikDateTimeField : public platform::DateTimeField {
public:
    explicit TOrvikDateTimeField(std::string name,
                                 platform::FieldType type = platform::FieldType::DateTime);
    std::string NullDateText = "<brak daty>";
    const std::string& NullDateValue() const { return FNullDateValue; }
    // Reads year, separator, month, separator, day; raises "Nieprawidłowa data" otherwise.
    void SetNullDateValue(std::string_view text);
    void SetAsString(std::string_view text) override;
    int DataSize() const { return DataType() == platform::FieldType::DateTime ? 8 : 4; }

protected:
    std::string DoGetText(bool display) const override;

private:
    std::string FNullDateValue = "1899-12-30";
};

class TOrvikDateField : public TOrvikDateTimeField {
public:
    explicit TOrvikDateField(std::string name)
        : TOrvikDateTimeField(std::move(name), platform::FieldType::Date) {}
};

class TOrvikTimeField : public TOrvikDateTimeField {
public:
    explicit TOrvikTimeField(std::string name)
        : TOrvikDateTimeField(std::move(name), platform::FieldType::Time) {}
};

// The classes a data set gets for the fields it creates itself: no companions, no formulas.
class TiFloatField : public TOrvikFloatField {
public:
    explicit TiFloatField(std::string name);
};

class TiCurrencyField : public TOrvikCurrencyField {
public:
    explicit TiCurrencyField(std::string name);
};

class TiStringField : public TOrvikStringField {
public:
    using TOrvikStringField::TOrvikStringField;
};

class TiDateField : public TOrvikDateField {
public:
    using TOrvikDateField::TOrvikDateField;
};

class TiTimeField : public TOrvikTimeField {
public:
    using TOrvikTimeField::TOrvikTimeField;
};

// Puts the library's classes in place of the framework's defaults (string, integer, boolean,
// float, currency, date, time); the library does this when it loads.
void RegisterOrvikFieldClasses();

}  // namespace qo::lib
