#include "formmodel/xml_text_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace qo::formmodel {
namespace {

using platform::Variant;

std::string ErrorOf(const auto& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(XmlTextHelpers, NormalizeWhiteSpace) {
    struct Case {
        const char* text;
        bool replace;
        const char* result;
    } cases[] = {
        {"a\r\n\r\nb", true, "a b"}, {"a\r\n\r\nb", false, "ab"}, {"x\t\ty", true, "x y"},
        {"x\t\ty", false, "x y"},    {"   ", false, " "},         {" a  b ", true, " a b "},
        {"a\n\rb", true, "a b"},     {"a\rb\nc", false, "abc"},   {"", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeWhiteSpace(c.text, c.replace), c.result)
            << "'" << c.text << "' " << c.replace;
    }
    EXPECT_EQ(FormatXMLText("<a>\n <b/></a>", true, true, false), "<a>\n <b/></a>");
}

TEST(XmlTextHelpers, RoundToDigit) {
    struct Case {
        int digit;
        long double value;
        long double result;
    } cases[] = {
        {-2, 1.001L, 1.01L},
        {-2, 1.0000000000001L, 1.0L},
        {-2, -0.001L, -0.01L},
        {1, 11, 20},
        {0, 2.5L, 3},
        {0, 2.0L, 2},
        {-2, 2.341L, 2.35L},
        {-2, -2.341L, -2.35L},
        {-2, 2.3400000000001L, 2.34L},
        {2, -150, -200},
        {0, 0, 0},
        {-2, 12.34L, 12.34L},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(static_cast<double>(RoundToDigit(static_cast<std::int8_t>(c.digit), c.value)),
                    static_cast<double>(c.result), 1e-12)
            << c.digit << " " << static_cast<double>(c.value);
    }
}

TEST(XmlTextHelpers, RoundCurrencyToDigit) {
    struct Case {
        int digit;
        std::int64_t scaled;
        std::int64_t result;
    } cases[] = {
        {-2, 23410, 23500},  // 2.341 -> 2.35
        {-2, -23410, -23500}, {-2, 23400, 23400}, {0, 25000, 30000},
        {1, 110000, 200000},  {-4, 12345, 12345}, {-6, 12345, 12345},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundCurrencyToDigit(static_cast<std::int8_t>(c.digit),
                                       platform::Currency::FromScaled(c.scaled))
                      .Scaled,
                  c.result)
            << c.digit << " " << c.scaled;
    }
}

TEST(XmlTextHelpers, FloatToPlainText) {
    platform::FormatSettings point;
    point.DecimalSeparator = '.';
    platform::FormatSettings comma;
    struct Case {
        const char* name;
        int fractionDigits;
        const platform::FormatSettings& settings;
        Variant value;
        const char* text;
    } cases[] = {
        {"tiny rounded to zero", 2, point, Variant(1e-7), "0.0"},
        {"tiny with eight places", 8, point, Variant(1e-7), "0.00000010"},
        {"no exponent stays", 2, point, Variant(12.5), "12.5"},
        {"comma separator", 8, comma, Variant(1e-7), "0,00000010"},
        {"negative", 8, point, Variant(-2.5e-6), "-0.00000250"},
        {"negative rounded to zero", 2, point, Variant(-1e-7), "0.0"},
        {"large", 0, point, Variant(1e20), "100000000000000000000"},
        {"large with places", 2, point, Variant(1.5e15), "1500000000000000.00"},
        {"exact value", -1, point, Variant(0.5e-5),
         "0.0000050000000000000004090152695701565477293115691281855106353759765625"},
        {"exact integer", -1, point, Variant(1e16), "10000000000000000"},
        {"half away from zero", 16, point, Variant(0.00000762939453125), "0.0000076293945313"},
        {"carry through nines", 5, point, Variant(9.999999e-6), "0.00001"},
        {"text stays", 2, point, Variant("1E-7"), "1E-7"},
        {"currency stays", 2, point, Variant(platform::Currency::FromScaled(15000)), "1.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToPlainText(c.fractionDigits, c.settings, c.value), c.text) << c.name;
    }
    // Not finite: the text has no exponent and stays.
    EXPECT_EQ(FloatToPlainText(2, point, Variant(std::numeric_limits<double>::infinity())), "INF");
}

TEST(XmlTextHelpers, NormalizeDecimalVariant) {
    platform::FormatSettings comma;  // Polish: decimal comma
    platform::FormatSettings point;
    point.DecimalSeparator = '.';
    for (const auto* settings : {&comma, &point}) {
        for (const char* text : {"1.5", "1,5"}) {
            const Variant v =
                NormalizeDecimalVariant(Variant(text), platform::varDouble, *settings);
            EXPECT_EQ(v.Type(), platform::varDouble) << text;
            EXPECT_DOUBLE_EQ(v.ToDouble(), 1.5) << text;
        }
    }
    const Variant c = NormalizeDecimalVariant(Variant("2.25"), platform::varCurrency, comma);
    EXPECT_EQ(c.Type(), platform::varCurrency);
    EXPECT_EQ(c.ToCurrency().Scaled, 22500);
    const Variant i = NormalizeDecimalVariant(Variant("17"), platform::varInteger, comma);
    EXPECT_EQ(i.Type(), platform::varInteger);
    EXPECT_EQ(i.ToInt32(), 17);
    EXPECT_THROW(NormalizeDecimalVariant(Variant("abc"), platform::varDouble, comma),
                 std::exception);
}

TEST(XmlTextHelpers, StrToTypedVariant) {
    struct Case {
        const char* text;
        TVarType type;
        Variant result;
    } cases[] = {
        {"12,5", 5, Variant(0.0)},  {"12.5", 5, Variant(12.5)}, {"12.5", 4, Variant(12.5)},
        {"3.75", 6, Variant(3.75)}, {"7", 3, Variant(7)},       {"x", 3, Variant(0)},
        {"-12", 20, Variant(-12)},  {"x", 258, Variant("x")},   {"ąę", 256, Variant("ąę")},
    };
    for (const Case& c : cases) {
        const Variant v = StrToTypedVariant(c.text, c.type);
        EXPECT_EQ(v.Type(), c.result.Type()) << c.text << " " << c.type;
        EXPECT_EQ(v.ToString(), c.result.ToString()) << c.text << " " << c.type;
    }
    for (const TVarType type : {TVarType{0}, TVarType{7}, TVarType{11}}) {
        EXPECT_EQ(ErrorOf([&] { StrToTypedVariant("1", type); }), "Brak definicji konwersji typu")
            << type;
    }
}

TEST(XmlTextHelpers, IntegerRanges) {
    struct Case {
        TXSDType type;
        std::int64_t least;
        std::int64_t greatest;
    } cases[] = {
        {TXSDType::txsdInteger, INT64_MIN, INT64_MAX},
        {TXSDType::txsdNegativeInteger, INT64_MIN, -1},
        {TXSDType::txsdInt, -2147483648LL, 2147483647LL},
        {TXSDType::txsdByte, -128, 127},
        {TXSDType::txsdUnsignedLong, 0, INT64_MAX},
        {TXSDType::txsdUnsignedInt, 0, 4294967295LL},
        {TXSDType::txsdPositiveInteger, 1, INT64_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetXSDMinInt(c.type), c.least) << static_cast<int>(c.type);
        EXPECT_EQ(GetXSDMaxInt(c.type), c.greatest) << static_cast<int>(c.type);
    }
    EXPECT_EQ(ErrorOf([] { GetXSDMaxInt(TXSDType::txsdDecimal); }),
              "Niewłaściwy typ XSD w GetXSDMaxInt");
    EXPECT_EQ(ErrorOf([] { GetXSDMinInt(TXSDType::txsd1type); }),
              "Niewłaściwy typ XSD w GetXSDMinInt");
}

TEST(XmlTextHelpers, TypeNamesAndPrefixes) {
    struct Case {
        const char* name;
        TXSDType type;
    } cases[] = {
        {"xs:DATE", TXSDType::txsdDate},
        {"string", TXSDType::txsdString},
        {"xsd:anyURI", TXSDType::txsdAnyUri},
        {"positiveInteger", TXSDType::txsdPositiveInteger},
        {"tns:MyType", TXSDType::txsdanyType},
        {"", TXSDType::txsdanyType},
        {"anySimpleType", TXSDType::txsdanySimpleType},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XSDTypeFromName(c.name), c.type) << c.name;
    }
    EXPECT_EQ(StripPathPrefixes("xsd:string"), "string");
    EXPECT_EQ(StripPathPrefixes("etd:A.tns:B.C"), "A.B.C");
    EXPECT_EQ(StripPathPrefixes("A.B"), "A.B");
    EXPECT_EQ(StripPathPrefixes("a:b:c"), "c");
    EXPECT_EQ(StripToLastSlash("schemas/2020/c.xsd"), "c.xsd");
    EXPECT_EQ(StripToLastSlash("c.xsd"), "c.xsd");
    EXPECT_EQ(StripToLastSlash("dir/"), "");
}

TEST(XmlTextHelpers, CharacterReferences) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"&quot;a&apos; &amp; &lt;b&gt;", "\"a' & <b>"},
        {"&#65;&#x105;&#X41;", "A\xC4\x85&#X41;"},
        {"&amp;lt;", "&lt;"},
        {"&unknown;", "&unknown;"},
        {"&#12345678901;", "&#12345678901;"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#xD800;&#0;&#x;", "&#xD800;&#0;&#x;"},
        {"a & b; c", "a & b; c"},
        {"&#1234567890;", "&#1234567890;"},
        {"Zażółć", "Zażółć"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UTF8XMLToText(c.text), c.result) << c.text;
    }
    EXPECT_EQ(UTF8ToText("Zażółć &amp;"), "Zażółć &amp;");
}

TEST(XmlTextHelpers, XmlTexts) {
    EXPECT_EQ(IntToXMLText(-42), "-42");
    EXPECT_EQ(BoolToXMLText(true), "-1");
    EXPECT_EQ(BoolToXMLText(false), "0");
    EXPECT_EQ(VarToXMLText(Variant()), "");
    EXPECT_EQ(VarToXMLText(Variant::Null()), "");
    EXPECT_EQ(VarToXMLText(Variant("ąę")), "ąę");
    EXPECT_EQ(VarToXMLText(Variant(7)), "7");
    EXPECT_FALSE(VarHasValue(Variant()));
    EXPECT_FALSE(VarHasValue(Variant::Null()));
    EXPECT_TRUE(VarHasValue(Variant("")));
    EXPECT_TRUE(VarHasValue(Variant(0)));
}

}  // namespace
}  // namespace qo::formmodel
