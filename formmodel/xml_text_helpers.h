#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formmodel/xsd/xsd_type.h"
#include "platform/format_settings.h"
#include "platform/variant.h"

// Stateless text helpers shared by the form model and its neighbours.
namespace qo::formmodel {

// Value type codes by which the model asks for values (16-bit variant type numbers):
// 0 none, 2 16-bit int, 3 32-bit int, 4 single, 5 double, 6 currency, 7 date, 11 Boolean,
// 16 signed 8-bit, 17 unsigned 8-bit, 18 unsigned 16-bit, 19 unsigned 32-bit, 20 64-bit int,
// 256 8-bit text, 258 wide text.
using TVarType = platform::VarType;
// Wide text, read and written as UTF-8 text like 256.
inline constexpr TVarType varUString = 0x0102;

// CR LF, LF and CR become a blank (or nothing), TAB a blank, runs of blanks one blank.
// Leading and trailing blanks stay.
std::string NormalizeWhiteSpace(std::string_view Text, bool ReplaceWithBlank);

// Always called with Format false; returns Text unchanged.
std::string FormatXMLText(std::string_view Text, bool Layout1, bool Layout2, bool Format);

// The five markup characters written as entity references; `Quote` is what a double quote
// becomes.
std::string EscapeXMLText(std::string_view Text, std::string_view Quote = "&quot;");

// Removes what XML 1.0 does not allow in a document (C0 controls other than TAB, LF and CR,
// surrogates, U+FFFE, U+FFFF and bytes that are not UTF-8) and returns their names ("U+0001",
// "0xFF" for a stray byte), each once, in order of appearance; none for a sound text.
std::vector<std::string> RemoveNonXmlChars(std::string& Text);
// The validation message naming such characters.
std::string NonXmlCharsMessage(const std::vector<std::string>& Names);

// Digit <= 0 keeps -Digit decimals, Digit > 0 rounds to a multiple of 10^Digit; any remainder
// of at least 1e-9 of the last kept unit moves the value one unit away from zero.
long double RoundToDigit(std::int8_t Digit, long double Value);
platform::Currency RoundCurrencyToDigit(std::int8_t Digit, platform::Currency Value);

// The value's text under Settings; a double whose text has an exponent is printed as a plain
// decimal instead (rounded to FractionDigits places halves away from zero, or exact when
// FractionDigits is -1), with the decimal separator of Settings. Callers pass the node's
// FFractionDigits.
std::string FloatToPlainText(int FractionDigits, const platform::FormatSettings& Settings,
                             const platform::Variant& Value);

// For types 4, 5, 6 the first "." (else the first ",") of the value's text becomes the
// decimal separator of Settings before the conversion; other types convert directly.
// Throws the conversion's error for an unreadable text.
platform::Variant NormalizeDecimalVariant(const platform::Variant& Value, TVarType VarType,
                                          const platform::FormatSettings& Settings);

// 256/258: the text; 4/5/6: a double read with "." (0 when unreadable); 2, 3, 16..21: a
// 32-bit integer (0 when unreadable). Throws "Brak definicji konwersji typu" otherwise.
platform::Variant StrToTypedVariant(std::string_view Text, TVarType VarType);

// Range of the thirteen integer types; throws for any other type.
std::int64_t GetXSDMaxInt(TXSDType Type);
std::int64_t GetXSDMinInt(TXSDType Type);

// 'xs:DATE' gives txsdDate; unknown and empty names give txsdanyType.
TXSDType XSDTypeFromName(std::string_view Name);
// The built-in name of a type ("gYear"); empty for txsd1type.
std::string XSDTypeName(TXSDType Type);

// 'etd:A.tns:B.C' gives 'A.B.C'.
std::string StripPathPrefixes(std::string_view Path);

// The part after the last "/".
std::string StripToLastSlash(std::string_view Text);

// Texts read from the saved model. Strings are UTF-8 inside the library, so decoding keeps
// the text; UTF8XMLToText also replaces the five named and the numeric character references.
std::string UTF8ToText(std::string_view Bytes);
std::string UTF8XMLToText(std::string_view Text);

std::string IntToXMLText(std::int64_t Value);
std::string BoolToXMLText(bool Value);  // "-1" or "0"
std::string VarToXMLText(const platform::Variant& Value, const platform::FormatSettings& Settings =
                                                             platform::DefaultFormatSettings());

// Neither empty nor null.
bool VarHasValue(const platform::Variant& Value);

}  // namespace qo::formmodel
