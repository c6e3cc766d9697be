#pragma once

namespace qo::formmodel {

// Built-in XML Schema types in the order of their names (see XSDTypeFromName);
// txsd1type means "not set".
enum class TXSDType {
    txsdString,
    txsdBoolean,
    txsdDecimal,
    txsdFloat,
    txsdDouble,
    txsdDuration,
    txsdDateTime,
    txsdTime,
    txsdDate,
    txsdGYearMonth,
    txsdGYear,
    txsdGMonthDay,
    txsdGDay,
    txsdGMonth,
    txsdHexBinary,
    txsdBase64Binary,
    txsdAnyUri,
    txsdQName,
    txsdNOTATION,
    txsdNormalizedString,
    txsdToken,
    txsdLanguage,
    txsdIDREFS,
    txsdENTITIES,
    txsdNMTOKEN,
    txsdNMTOKENS,
    txsdName,
    txsdNCName,
    txsdID,
    txsdIDREF,
    txsdENTITY,
    txsdInteger,
    txsdNonPositiveInteger,
    txsdNegativeInteger,
    txsdLong,
    txsdInt,
    txsdShort,
    txsdByte,
    txsdNonNegativeInteger,
    txsdUnsignedLong,
    txsdUnsignedInt,
    txsdUnsignedShort,
    txsdUnsignedByte,
    txsdPositiveInteger,
    txsdanySimpleType,
    txsdanyType,
    txsd1type,
};

// Number of the types that have a name of their own (all but txsd1type).
inline constexpr int kNamedXSDTypeCount = 46;

}  // namespace qo::formmodel
