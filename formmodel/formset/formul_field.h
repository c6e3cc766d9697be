#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formmodel/formset/data_type.h"
#include "platform/date_time.h"
#include "platform/variant.h"

namespace qo::formmodel {

// Bit numbers 0 to 255.
using TBits = std::bitset<256>;

// One field of a form: its symbol, its value and the visible text the host gave for it.
class TFormulField {
public:
    TFormulField() = default;
    TFormulField(const TFormulField&) = delete;
    TFormulField& operator=(const TFormulField&) = delete;

    const platform::Variant& Value() const { return FValue; }
    // An equal value (variant comparison) changes nothing.
    void SetValue(const platform::Variant& AValue);

    // The value as text (unset and null give the empty text); writing stores a text value.
    std::string AsString() const;
    void SetAsString(std::string_view AText);
    std::string ValueSys() const { return AsString(); }
    void SetValueSys(std::string_view AText) { SetAsString(AText); }

    // The visible text when one was set, else the value as text.
    std::string ValueVisible() const;
    void SetValueVisible(std::string_view AText);
    bool ExistValueVisible() const { return existValueVisible; }

    // True for any value other than the empty text; writing stores "1" or the empty text.
    bool AsBoolean() const;
    void SetAsBoolean(bool AValue);

    // The characters after the first: "1" at position k (from 1) puts bit k-1 in the set.
    TBits AsBits() const;

    // Typed views; reading throws std::runtime_error with the field's symbol and value.
    platform::Currency AsCurrency() const;
    void SetAsCurrency(platform::Currency AValue);
    platform::TDateTime AsDate() const;
    void SetAsDate(platform::TDateTime AValue);
    double AsFloat() const;
    void SetAsFloat(double AValue);
    std::int64_t AsNumber() const;
    void SetAsNumber(std::int64_t AValue);

    TFormulField* BitsField() const { return FBitsField; }
    void SetBitsField(TFormulField* AField);
    TDataType DataType() const { return FDataType; }
    void SetDataType(TDataType AType);
    const std::string& DateFormatVisible() const;
    void SetDateFormatVisible(std::string_view AFormat);
    const std::string& LinkSymbols() const;
    void SetLinkSymbols(std::string_view ASymbols);
    const std::string& Symbol() const { return FSymbol; }
    void SetSymbol(std::string_view ASymbol);

    bool Modified() const { return FModified; }
    void SetModified(bool AModified) { FModified = AModified; }

private:
    // What few fields change: kept apart, so that a form set of millions of fields stays small.
    struct TRare {
        std::string DateFormatVisible = "yyyy-MM-dd";
        std::string LinkSymbols;
    };
    TRare& Rare();

    TFormulField* FBitsField = nullptr;
    std::unique_ptr<TRare> FRare;
    std::string FSymbol;
    platform::Variant FValue;
    std::string FValueVisible;
    TDataType FDataType = TDataType::dt_Unknown;
    bool FModified = false;
    bool existValueVisible = false;
};

// The date in the long date format of the Polish locale ("26 grudnia 2026"), trailing blanks
// removed.
std::string DateToLongDateStr(platform::TDateTime ADate);

}  // namespace qo::formmodel
