/*
 * Checks IsXSDLexicalForm against a table of texts and, for the same rows, against libxml2's
 * validator for built-in types. Both verdicts are compared with the expected one, so a wrong
 * expectation in the table fails as well and cannot hide behind a matching mistake in the code
 * under test.
 */
#include "formmodel/xsd/xsd_lexical.h"

#include <gtest/gtest.h>

#include <libxml/xmlschemastypes.h>

#include "formmodel/xml_text_helpers.h"

namespace qo::formmodel {
namespace {

// The default branch serves txsdByte, the one type in the table without its own case. A row of
// another type added later would be checked by libxml2 as a byte unless it gets a case here.
xmlSchemaValType Libxml2Type(TXSDType type) {
    switch (type) {
        case TXSDType::txsdBoolean:
            return XML_SCHEMAS_BOOLEAN;
        case TXSDType::txsdDecimal:
            return XML_SCHEMAS_DECIMAL;
        case TXSDType::txsdDouble:
            return XML_SCHEMAS_DOUBLE;
        case TXSDType::txsdDate:
            return XML_SCHEMAS_DATE;
        case TXSDType::txsdTime:
            return XML_SCHEMAS_TIME;
        case TXSDType::txsdDateTime:
            return XML_SCHEMAS_DATETIME;
        case TXSDType::txsdGYear:
            return XML_SCHEMAS_GYEAR;
        case TXSDType::txsdGMonth:
            return XML_SCHEMAS_GMONTH;
        case TXSDType::txsdInteger:
            return XML_SCHEMAS_INTEGER;
        default:
            return XML_SCHEMAS_BYTE;
    }
}

// Every verdict agrees with libxml2's own reading of the built-in type.
TEST(XSDLexicalForm, AgreesWithLibxml2) {
    using T = TXSDType;
    struct Case {
        TXSDType type;
        const char* text;
        bool valid;
    };
    // A year needs at least four digits, may have more only without a leading zero, and cannot be
    // zero: "0005" and "12024" pass, "02024" and "0000" fail. Dates are checked against the
    // calendar, so 29 February holds in 2024 but not in 2023. A decimal needs a digit on one side
    // of the point and takes no exponent, which a double does.
    const Case cases[] = {
        {T::txsdGYear, "2024", true},
        {T::txsdGYear, "0005", true},
        {T::txsdGYear, "-0044", true},
        {T::txsdGYear, "12024", true},
        {T::txsdGYear, "0", false},
        {T::txsdGYear, "0000", false},
        {T::txsdGYear, "24", false},
        {T::txsdGYear, "02024", false},
        {T::txsdGMonth, "--03", true},
        {T::txsdGMonth, "--12", true},
        {T::txsdGMonth, "--13", false},
        {T::txsdGMonth, "--00", false},
        {T::txsdGMonth, "--3", false},
        {T::txsdDate, "2024-02-29", true},
        {T::txsdDate, "2023-02-29", false},
        {T::txsdDate, "2024-04-31", false},
        {T::txsdDate, "0000-00-00", false},
        {T::txsdDate, "1899-12-30", true},
        {T::txsdDate, "24-03-05", false},
        {T::txsdDateTime, "2024-03-05T14:30:00", true},
        {T::txsdDateTime, "2024-03-05T14:30:00.5", true},
        {T::txsdDateTime, "2024-03-05 14:30:00", false},
        {T::txsdDateTime, "2024-03-05T25:00:00", false},
        {T::txsdTime, "00:00:00", true},
        {T::txsdTime, "14:60:00", false},
        {T::txsdTime, "14:30", false},
        {T::txsdDecimal, "-12.50", true},
        {T::txsdDecimal, ".5", true},
        {T::txsdDecimal, "5.", true},
        {T::txsdDecimal, "+0", true},
        {T::txsdDecimal, "INF", false},
        {T::txsdDecimal, "1E5", false},
        {T::txsdDecimal, "1,5", false},
        {T::txsdDecimal, ".", false},
        {T::txsdDouble, "1E5", true},
        {T::txsdDouble, "-INF", true},
        {T::txsdDouble, "NaN", true},
        {T::txsdDouble, "NAN", false},
        {T::txsdInteger, "-007", true},
        {T::txsdInteger, "+7", true},
        {T::txsdInteger, "7.5", false},
        {T::txsdInteger, "", false},
        {T::txsdByte, "12a", false},
        {T::txsdBoolean, "1", true},
        {T::txsdBoolean, "false", true},
        {T::txsdBoolean, "True", false},
    };
    for (const auto& c : cases) {
        const std::string name = XSDTypeName(c.type) + " '" + c.text + "'";
        EXPECT_EQ(IsXSDLexicalForm(c.type, c.text), c.valid) << name;
        // The returned type belongs to libxml2 and must not be freed.
        xmlSchemaTypePtr type = xmlSchemaGetBuiltInType(Libxml2Type(c.type));
        ASSERT_NE(type, nullptr) << name;
        // Zero means valid. The null last argument says that no computed value is wanted, so there
        // is nothing to release afterwards.
        const int libxml2 = xmlSchemaValidatePredefinedType(
            type, reinterpret_cast<const xmlChar*>(c.text), nullptr);
        EXPECT_EQ(libxml2 == 0, c.valid) << name << " (libxml2 " << libxml2 << ")";
    }
}

}  // namespace
}  // namespace qo::formmodel
