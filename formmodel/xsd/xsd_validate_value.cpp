#include "formmodel/xsd/xsd_validate_value.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "formmodel/xml_text_helpers.h"
#include "formmodel/xsd/xsd_generate.h"
#include "formmodel/xsd/xsd_lexical.h"
#include "formmodel/xsd/xsd_nodes.h"
#include "formmodel/xsd/xsd_unique_check.h"
#include "formmodel/xsd/xsd_unit_state.h"
#include "lib/str_replace.h"
#include "platform/date_time.h"
#include "platform/float_format.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::Trim;
using platform::Variant;
using platform::VariantOp;
using platform::VarToStr;

namespace {

void RemoveChars(std::string& s, std::string_view chars) {
    s.erase(std::remove_if(s.begin(), s.end(),
                           [&](char c) { return chars.find(c) != std::string_view::npos; }),
            s.end());
}

std::size_t CharCount(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

const platform::FormatSettings& XmlSettings() { return XSDUnitState().PrivateFormatSettings; }

// The types whose values are asked as text; "not set" counts as text too.
bool IsTextType(TXSDType t) {
    return t == TXSDType::txsd1type || VarTypeOfXSDType(t) == platform::varString;
}

bool IsIntegerType(TXSDType t) {
    return t >= TXSDType::txsdInteger && t <= TXSDType::txsdPositiveInteger;
}

bool StartsWithZero(const Variant& v) {
    if (!VarHasValue(v)) return false;
    const std::string text = VarToStr(v);
    return !text.empty() && text[0] == '0';
}

// Digits as the totalDigits facet counts them: no leading zeros of the integer part, no
// trailing zeros of the fraction.
std::size_t TotalDigits(std::string_view number) {
    std::string digits;
    const auto point = number.find('.');
    std::string integer(number.substr(0, point));
    std::string fraction =
        point == std::string_view::npos ? "" : std::string(number.substr(point + 1));
    RemoveChars(integer, "+- ");
    integer.erase(0, integer.find_first_not_of('0') == std::string::npos
                         ? integer.size()
                         : integer.find_first_not_of('0'));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return integer.size() + fraction.size();
}

// Fraction digits up to the last one that is not "0".
int FractionDigits(std::string_view number) {
    const auto point = number.find('.');
    if (point == std::string_view::npos) return 0;
    std::string fraction(number.substr(point + 1));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return static_cast<int>(fraction.size());
}

// Two values are the same: texts exactly, anything else by the variant comparison.
bool SameValue(const Variant& a, const Variant& b) {
    if (a.IsString() && b.IsString()) return a.RawString() == b.RawString();
    return platform::VarCompare(VariantOp::CmpEq, a, b);
}

// Reads a date bound, written in the XML Schema form or the general one.
platform::TDateTime DateBound(const Variant& bound) {
    if (!bound.IsString()) return bound.ToDate();
    platform::TDateTime d = 0;
    if (platform::TryStrToDate(Trim(bound.RawString()), d, XmlSettings())) return d;
    return bound.ToDate();
}

// One run of the checks of one value.
class TValueCheck {
public:
    TValueCheck(const TValueSite& site, Variant& value)
        : FSite(site), FNode(*site.Element), FValue(value) {}

    void Run(std::string& text);

private:
    void Error(const std::string& message) {
        ++FErrorCount;
        AddValueErrorLine(FSite, message, FValue);
    }
    std::string DefaultText() const;
    bool CheckFixed();
    bool CheckSingleEnumeration();
    void CheckNull();
    void CheckNumber();
    void CheckDate();
    void CheckDateTime(bool withDate);
    void CheckYearOrMonth(bool year);
    void CheckInteger();
    void CheckText();
    void CheckBoolean();
    void CheckPatterns(const std::string& text);
    void CheckEnumeration();

    const TValueSite& FSite;
    TXSDClass& FNode;
    Variant& FValue;
    std::string FTypeText;
    int FErrorCount = 0;
};

std::string TValueCheck::DefaultText() const {
    try {
        return FloatToPlainText(FNode.FFractionDigits, XmlSettings(), FValue);
    } catch (const std::exception&) {
        return {};
    }
}

bool TValueCheck::CheckFixed() {
    if (FNode.FFixed.IsNull()) return false;
    bool differs = true;
    try {
        differs = !SameValue(FValue, FNode.FFixed);
    } catch (const std::exception&) {
    }
    if (differs) Error("Wartość elementu jest różna od wartości fixed " + VarToStr(FNode.FFixed));
    return true;
}

bool TValueCheck::CheckSingleEnumeration() {
    if (FNode.FEnumerations.Count() != 1) return false;
    const auto* entry = dynamic_cast<const TXSDEnumeration*>(FNode.FEnumerations.Objects(0));
    if (entry && entry->FValue.IsNull()) return false;
    try {
        if (!entry) throw std::runtime_error("no enumeration");
        if (!SameValue(FValue, entry->FValue)) {
            Error("Wartość elementu jest różna od wartości pojedyńczego elementu enumeration " +
                  VarToStr(entry->FValue));
        }
        return true;
    } catch (const std::exception&) {
        Error("Błąd podczas pobierania pojedyńczego elementu enumeration");
        return false;
    }
}

void TValueCheck::CheckNull() {
    const TXSDType t = FNode.FBaseType;
    if (t == TXSDType::txsdBoolean) {
        Error("Pole wyboru nie może być puste");
    } else if (t == TXSDType::txsdDecimal || t == TXSDType::txsdFloat ||
               t == TXSDType::txsdDouble || IsIntegerType(t)) {
        Error("Wartość musi być podana");
    } else if (t == TXSDType::txsdDateTime) {
        Error("Data i czas musza być podane");
    } else if (t == TXSDType::txsdTime) {
        Error("Czas musi być podany");
    } else if (t == TXSDType::txsdDate) {
        Error("Data musi być podana");
    } else if (t == TXSDType::txsdGYear) {
        Error("Rok musi być podany");
    } else if (t == TXSDType::txsdGMonth) {
        Error("Miesiąc musi być podany");
    }
}

void TValueCheck::CheckNumber() {
    using namespace platform;
    switch (FValue.Type()) {
        case varDouble:
        case varSingle:
        case varCurrency:
        case varString:
        case varByte:
        case varInteger:
        case varInt64:
        case varSmallint:
        case varShortInt:
            break;
        default:
            Error("Nieprawidłowy typ \"" + VarTypeName(FValue.Type()) +
                  "\". Oczekiwana wartość liczbowa");
            return;
    }
    const bool isCurrency = FValue.Type() == varCurrency;
    double number = 0;
    try {
        number = FValue.ToDouble();
    } catch (const std::exception&) {
        Error("Nieprawidłowa wartość");
        return;
    }
    if (FValue.Type() == varString) FValue = Variant(number);
    auto print = [&](double d) {
        std::string t = FloatToStr(d, XmlSettings());
        if (t.find_first_of("eE") != std::string::npos)
            t = FloatToPlainText(FNode.FFractionDigits, XmlSettings(), Variant(d));
        return t;
    };
    FTypeText = print(number);

    const bool fdGiven = FNode.FFractionDigits > -1;
    const int counted = FractionDigits(FTypeText);
    if (fdGiven && counted > FNode.FFractionDigits) {
        Error(FNode.FFractionDigits == 0
                  ? std::string("Oczekiwana liczba bez cyfr po przecinku")
                  : "Ilość cyfr po przecinku przekracza " + std::to_string(FNode.FFractionDigits));
    }
    const int fd = fdGiven ? FNode.FFractionDigits : 10;
    if (counted > fd) {
        const auto digit = static_cast<std::int8_t>(-std::min(fd, 127));
        if (isCurrency) {
            FValue = Variant(RoundCurrencyToDigit(digit, FValue.ToCurrency()));
            number = FValue.ToDouble();
        } else {
            number = static_cast<double>(RoundToDigit(digit, number));
            FValue = FValue.Type() == varSingle ? Variant::FromSingle(static_cast<float>(number))
                                                : Variant(number);
        }
        FTypeText = Trim(print(number));
    }

    const int td = FNode.FTotalDigits > -1 ? FNode.FTotalDigits : 30;
    if (TotalDigits(FTypeText) > static_cast<std::size_t>(td)) {
        Error("Ilość cyfr przekracza " + std::to_string(td));
        FTypeText = Trim(FloatToStrF(number, FloatFormat::Fixed, 15, fd, XmlSettings()));
    }

    // A bound is compared in the value's own type.
    auto bound = [&](const Variant& b, Variant& out) {
        try {
            out = NormalizeDecimalVariant(b, FValue.Type(), DefaultFormatSettings());
            return VarToStr(out);
        } catch (const std::exception&) {
            out = b;
            return std::string("?");
        }
    };
    try {
        Variant b;
        if (VarHasValue(FNode.FMaxExclusive)) {
            const std::string text = bound(FNode.FMaxExclusive, b);
            if (FValue >= b) Error("Wartość jest większa lub równa " + text);
        } else if (VarHasValue(FNode.FMaxInclusive)) {
            const std::string text = bound(FNode.FMaxInclusive, b);
            if (FValue > b) Error("Wartość jest większa od " + text);
        }
        if (VarHasValue(FNode.FMinExclusive)) {
            const std::string text = bound(FNode.FMinExclusive, b);
            if (FValue <= b) Error("Wartość jest mniejsza lub równa " + text);
        } else if (VarHasValue(FNode.FMinInclusive)) {
            const std::string text = bound(FNode.FMinInclusive, b);
            if (FValue < b) Error("Wartość jest mniejsza od " + text);
        }
    } catch (const std::exception&) {
        Error("Nieprawidłowa wartość ");
    }
}

void TValueCheck::CheckDate() {
    if (FValue.Type() != platform::varDate) {
        Error("Nieprawidłowy typ \"" + platform::VarTypeName(FValue.Type()) +
              "\". Oczekiwany typ \"DataCzas\"");
        return;
    }
    const double value = FValue.RawDouble();
    auto compare = [&](const Variant& bound, auto test, const std::string& message) {
        if (!VarHasValue(bound)) return;
        try {
            if (test(value, DateBound(bound))) Error(message + VarToStr(bound));
        } catch (const std::exception&) {
        }
    };
    compare(
        FNode.FMaxExclusive, [](double v, double b) { return v >= b; },
        "Data nie może być późniejsza od ");
    compare(
        FNode.FMaxInclusive, [](double v, double b) { return v > b; },
        "Data nie może być późniejsza od ");
    compare(
        FNode.FMinExclusive, [](double v, double b) { return v <= b; },
        "Data nie może być wcześniejsza od ");
    if (VarHasValue(FNode.FMinInclusive)) {
        try {
            const double b = DateBound(FNode.FMinInclusive);
            if (value < b) {
                Error(value == 0 && b == platform::EncodeDate(1900, 1, 1)
                          ? std::string("Data nie może być pusta")
                          : "Data nie może być wcześniejsza od " + VarToStr(FNode.FMinInclusive));
            }
        } catch (const std::exception&) {
        }
    }
    try {
        FTypeText = platform::FormatDateTime("yyyy-MM-dd", value, XmlSettings());
    } catch (const std::exception&) {
        Error("Nieprawidłowa wartość");
    }
}

void TValueCheck::CheckDateTime(bool withDate) {
    if (FValue.Type() != platform::varDate) {
        Error("Nieprawidłowy typ \"" + platform::VarTypeName(FValue.Type()) +
              "\". Oczekiwany typ \"DataCzas\"");
        return;
    }
    const double value = FValue.RawDouble();
    try {
        const std::string time = platform::FormatDateTime("hh:mm:ss", value, XmlSettings());
        FTypeText = withDate
                        ? platform::FormatDateTime("yyyy-MM-dd", value, XmlSettings()) + "T" + time
                        : time;
    } catch (const std::exception&) {
        Error("Nieprawidłowa wartość");
    }
}

void TValueCheck::CheckYearOrMonth(bool year) {
    using namespace platform;
    const VarType type = FValue.Type();
    if (type != varDate && type != varWord && type != varInteger && type != varString) {
        Error("Nieprawidłowy typ \"" + VarTypeName(type) +
              (year ? "\". Oczekiwany typ \"DataCzas\", \"Word\", \"Integer\" lub tekstowy"
                    : "\". Oczekiwany typ \"DataCzas\", \"Integer\", \"Word\" lub tekstowy"));
        return;
    }
    const std::string later =
        year ? "Rok musi być wcześniejszy od " : "Miesiąc musi być wcześniejszy od ";
    const std::string earlier =
        year ? "Rok musi być późniejszy od " : "Miesiąc musi być późniejszy od ";
    const std::string unit = year ? " r" : "";
    try {
        if (type == varDate) {
            const TDateTime d = FValue.RawDouble();
            FValue = Variant::FromWord(static_cast<std::uint16_t>(year ? YearOf(d) : MonthOf(d)));
        }
        const std::int64_t v = FValue.ToInt64();
        if (VarHasValue(FNode.FMaxExclusive)) {
            const std::int64_t b = FNode.FMaxExclusive.ToInt64();
            if (v >= b) Error(later + std::to_string(b) + unit);
        } else if (VarHasValue(FNode.FMaxInclusive)) {
            const std::int64_t b = FNode.FMaxInclusive.ToInt64();
            if (v > b) Error(later + std::to_string(b + 1) + unit);
        }
        if (VarHasValue(FNode.FMinExclusive)) {
            const std::int64_t b = FNode.FMinExclusive.ToInt64();
            if (v <= b) Error(earlier + std::to_string(b) + unit);
        } else if (VarHasValue(FNode.FMinInclusive)) {
            const std::int64_t b = FNode.FMinInclusive.ToInt64();
            if (v < b) Error(earlier + std::to_string(b - 1) + unit);
        }
        // XML Schema writes a year in four digits at least and has no year 0; a month is
        // one of twelve.
        if (year) {
            if (v == 0) Error("Rok musi być podany");
            std::string digits = std::to_string(v < 0 ? -v : v);
            if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
            FTypeText = (v < 0 ? "-" : "") + digits;
        } else {
            if (v < 1 || v > 12) Error("Miesiąc musi być liczbą od 1 do 12");
            const std::string mm = std::to_string(v);
            FTypeText = "--" + (mm.size() < 2 ? "0" + mm : mm);
        }
    } catch (const std::exception&) {
        Error("Nieprawidłowa wartość");
    }
}

void TValueCheck::CheckInteger() {
    using namespace platform;
    const TXSDType t = FNode.FBaseType;
    try {
        const bool keptAsText = FNode.FTotalDigits < 1 && (StartsWithZero(FNode.FMinInclusive) ||
                                                           StartsWithZero(FNode.FMinExclusive));
        if (keptAsText) {
            FTypeText = VarToStr(FValue, XmlSettings());
        } else {
            switch (FValue.Type()) {
                case varInteger:
                case varInt64:
                case varShortInt:
                case varSmallint:
                case varByte:
                case varWord:  // what an unsignedShort element asks for
                case varLongWord:
                    break;
                default:
                    Error("Nieprawidłowy typ \"" + VarTypeName(FValue.Type()) +
                          "\". Oczekiwany typ całkowity");
                    return;
            }
            FTypeText = std::to_string(FValue.ToInt64());
        }
        const std::int64_t v = FValue.ToInt64();
        if (VarHasValue(FNode.FMaxExclusive)) {
            const std::int64_t b = FNode.FMaxExclusive.ToInt64();
            if (v >= b) Error("Liczba musi być mniejsza od " + std::to_string(b));
        } else {
            if (!VarHasValue(FNode.FMaxInclusive)) FNode.FMaxInclusive = Variant(GetXSDMaxInt(t));
            const std::int64_t b = FNode.FMaxInclusive.ToInt64();
            if (v > b) Error("Liczba musi być mniejsza od " + std::to_string(b + 1));
        }
        if (VarHasValue(FNode.FMinExclusive)) {
            const std::int64_t b = FNode.FMinExclusive.ToInt64();
            if (v <= b) Error("Liczba musi być większa od " + std::to_string(b));
        } else {
            if (!VarHasValue(FNode.FMinInclusive)) FNode.FMinInclusive = Variant(GetXSDMinInt(t));
            const std::int64_t b = FNode.FMinInclusive.ToInt64();
            if (v < b) Error("Liczba musi być większa od " + std::to_string(b - 1));
        }
        if (!keptAsText && FNode.FTotalDigits > -1 &&
            TotalDigits(FTypeText) > static_cast<std::size_t>(FNode.FTotalDigits)) {
            Error("Ilość cyfr przekracza " + std::to_string(FNode.FTotalDigits));
        }
        CheckPatterns(FTypeText);
    } catch (const std::exception&) {
        Error("Nieprawidłowa wartość");
    }
}

void TValueCheck::CheckText() {
    if (!FValue.IsString()) {
        Error("Nieprawidłowy typ \"" + platform::VarTypeName(FValue.Type()) +
              "\". Oczekiwany typ tekstowy");
        return;
    }
    std::string text = Trim(FValue.RawString());
    switch (FNode.FBaseType) {
        case TXSDType::txsdString:
            text = lib::ReplaceAll(text, "\r\n", "\n");
            break;
        case TXSDType::txsdToken:
            text = lib::ReplaceAll(text, "\u02D9\u0163", " ");
            text = lib::ReplaceAll(text, "\u02D9", " ");
            text = lib::ReplaceAll(text, "\u0163", " ");
            text = NormalizeWhiteSpace(text, true);
            break;
        default:
            RemoveChars(text, "\n\r\t");
            break;
    }
    FTypeText = text;
    const auto length = static_cast<int>(CharCount(text));
    if (FNode.FMinLength > 0 && length < FNode.FMinLength) {
        Error(FNode.FMinLength == 1 ? std::string("Tekst nie może być pusty")
                                    : "Ilość znaków tekstu nie może być mniejsza niż " +
                                          std::to_string(FNode.FMinLength) + " znak/ów");
        return;
    }
    if (FNode.FMaxLength > 0 && length > FNode.FMaxLength) {
        Error("Długość tekstu wynosi " + std::to_string(length) +
              " znaków. Ilość znaków tekstu nie może przekraczać " +
              std::to_string(FNode.FMaxLength) + " znaków");
        return;
    }
    CheckPatterns(text);
}

void TValueCheck::CheckPatterns(const std::string& text) {
    if (!FNode.FRestriction) return;
    const auto& patterns = FNode.FRestriction->FPattern;
    std::size_t last = patterns.size();
    for (std::size_t k = patterns.size(); k-- > 0;)
        if (!patterns[k].empty()) {
            last = k;
            break;
        }
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        if (patterns[k].empty()) continue;
        const int match = MatchXsdPattern(patterns[k], text);
        if (match == 1) return;
        if (k != last) continue;
        if (match == -1) {
            Error("Nieprawidłowy \"xs:pattern\" " + patterns[k]);
        } else if (text.empty()) {
            Error("Brak wartości");
        } else {
            std::string all;
            for (const auto& p : patterns) {
                if (!all.empty()) all += " lub ";
                all += p;
            }
            Error("Tekst " + text +
                  " zawiera nieprawidłowe znaki lub jest zapisany w nieprawidłowym formacie. "
                  "Wymagany format to:" +
                  all + " ");
        }
    }
}

void TValueCheck::CheckBoolean() {
    using namespace platform;
    if (FValue.Type() != varBoolean && FValue.Type() != varByte) {
        Error("Nieprawidłowy typ");
        return;
    }
    if (FValue.Type() == varBoolean) {
        FTypeText = FValue.RawInteger() != 0 ? "1" : "0";
    } else {
        FTypeText = FValue.RawInteger() > 0 ? "1" : "0";
    }
}

void TValueCheck::CheckEnumeration() {
    const auto& entries = FNode.FEnumerations.Entries();
    if (entries.empty()) return;
    std::string all;
    for (const auto& e : entries) {
        const auto* en = dynamic_cast<const TXSDEnumeration*>(e.Object);
        if (!en) continue;
        try {
            if (en->FValue.Type() == FValue.Type()) {
                if (SameValue(en->FValue, FValue)) return;
            } else {
                Variant converted;
                double d = 0;
                if (FValue.IsFloat() &&
                    platform::TryStrToFloat(VarToStr(en->FValue), d, XmlSettings())) {
                    converted = Variant(d).AsType(FValue.Type());
                } else {
                    converted = NormalizeDecimalVariant(en->FValue, FValue.Type(),
                                                        platform::DefaultFormatSettings());
                }
                if (SameValue(converted, FValue)) return;
            }
        } catch (const std::exception&) {
        }
    }
    for (const auto& e : entries) {
        const auto* en = dynamic_cast<const TXSDEnumeration*>(e.Object);
        if (!en) continue;
        if (!all.empty()) all += ", ";
        all += VarToStr(en->FValue);
    }
    Error("Element musi przyjąć jedną z wartości: " + all);
}

void TValueCheck::Run(std::string& text) {
    const std::string defaultText = DefaultText();
    // Escaped on every path: the builder decodes one level of references, so markup written
    // plainly would leave the declaration not well formed.
    text = EscapeXMLText(defaultText);
    if (CheckFixed() || CheckSingleEnumeration()) return;
    if (FValue.IsNull()) {
        CheckNull();
        return;
    }
    const TXSDType t = FNode.FBaseType;
    if (t == TXSDType::txsdDecimal || t == TXSDType::txsdFloat || t == TXSDType::txsdDouble) {
        CheckNumber();
    } else if (t == TXSDType::txsdDate) {
        CheckDate();
    } else if (t == TXSDType::txsdDateTime || t == TXSDType::txsdTime) {
        CheckDateTime(t == TXSDType::txsdDateTime);
    } else if (t == TXSDType::txsdGYear || t == TXSDType::txsdGMonth) {
        CheckYearOrMonth(t == TXSDType::txsdGYear);
    } else if (IsIntegerType(t)) {
        CheckInteger();
    } else if (IsTextType(t)) {
        CheckText();
    } else if (t == TXSDType::txsdBoolean) {
        CheckBoolean();
    } else {
        Error("Niezaimplementowany typ danej");
        FTypeText = defaultText;
    }
    // A text the checks let through must still be one the schema reads.
    if (FErrorCount == 0 && !FTypeText.empty() && !IsXSDLexicalForm(t, FTypeText))
        Error("Tekst " + FTypeText + " nie jest poprawną wartością typu xs:" + XSDTypeName(t));
    CheckEnumeration();
    if (FNode.FRestriction) {
        text = FNode.FRestriction->FWhiteSpaces == ws_collapse ? Trim(FTypeText) : FTypeText;
    } else {
        text = FTypeText.empty() ? defaultText : FTypeText;
    }
    text = EscapeXMLText(text);
}

std::string LineName(const TValueSite& site) {
    return site.Prefix + site.Element->Name() + ", " + XSDUnitState().CurrentPath;
}

}  // namespace

void ValidateElementValue(const TValueSite& Site, Variant& Value, std::string& Text) {
    if (!Site.Element) {
        throw std::runtime_error(
            "Wystąpił błąd w kodzie programu: W ValidateElementValue parametr AElement=nil");
    }
    TValueCheck(Site, Value).Run(Text);
    // Such characters would leave the declaration not well formed: they are left out and named.
    const std::vector<std::string> removed = RemoveNonXmlChars(Text);
    if (removed.empty()) return;
    Variant shown = Value;
    if (shown.IsString()) {
        std::string text = shown.RawString();
        RemoveNonXmlChars(text);
        shown = Variant(std::move(text));
    }
    AddValueErrorLine(Site, NonXmlCharsMessage(removed), shown);
}

void AddValueErrorLine(const TValueSite& Site, const std::string& Message, const Variant& Value) {
    TXSDClass& node = *Site.Element;
    const std::string valueText = Value.IsNull() ? std::string() : VarToStr(Value);
    std::string line = "Nazwa: " + LineName(Site) + ", ";
    if (!node.FDocumentation.empty()) line += "Opis: " + node.FDocumentation + ", ";
    line += "Wartość: " + valueText + ", Nr Wywołania: " + std::to_string(Site.ItemIndex) +
            " Komunikat: " + Message + ".";
    AddErrorLineOnce(node, line, Site.Prefix + node.Name() + ", " + Site.Prefix + node.FTitle,
                     Site.ItemIndex);
}

void ReportNodeErrors(TXSDClass& Node, const std::string& Name, TXSDClass* Element, int ItemIndex) {
    TXSDUnitState& unit = XSDUnitState();
    if (Node.FOnErrors) Node.FOnErrors(&Node, Name, Element, ItemIndex, unit.CurrentErrors);
    for (const std::string& line : unit.CurrentErrors) unit.ReportedErrors.Add(line);
    unit.CurrentErrors.clear();
}

void AddErrorLineOnce(TXSDClass& Node, const std::string& Line, const std::string& Name,
                      int ItemIndex) {
    TXSDUnitState& unit = XSDUnitState();
    if (unit.ReportedErrors.Contains(Line)) return;
    unit.CurrentErrors.push_back(Line);
    ReportNodeErrors(Node, Name, &Node, ItemIndex);
}

}  // namespace qo::formmodel
