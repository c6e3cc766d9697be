#include "platform/variant.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

using Kind = EVariantError::Kind;

Variant Cur(double value) { return Variant(Currency::FromDouble(value)); }

// Runs `f` and gives the kind of EVariantError it raised.
template <typename F>
std::optional<Kind> RaisedKind(F f) {
    try {
        f();
    } catch (const EVariantError& e) {
        return e.kind();
    }
    return std::nullopt;
}

TEST(Variant, ArithmeticFollowsDelphi) {
    const Variant null = Variant::Null();
    const Variant date = Variant::FromDate(EncodeDate(2020, 3, 5));
    struct Case {
        const char* name;
        Variant result;
        VarType type;
        const char* text;  // ToString under the Polish defaults
    };
    const Case cases[] = {
        {"'5' + 1", Variant("5") + Variant(1), varDouble, "6"},
        {"1 + '5'", Variant(1) + Variant("5"), varDouble, "6"},
        {"'1,5' + 1", Variant("1,5") + Variant(1), varDouble, "2,5"},
        {"string + string", Variant("ab") + Variant("cd"), varString, "abcd"},
        {"digit strings concatenate", Variant("5") + Variant("1"), varString, "51"},
        {"string - string", Variant("5") - Variant("1"), varDouble, "4"},
        {"integer / integer", Variant(7) / Variant(2), varDouble, "3,5"},
        {"exact integer /", Variant(6) / Variant(3), varDouble, "2"},
        {"div", VarDiv(Variant(7), Variant(2)), varInteger, "3"},
        {"negative div truncates", VarDiv(Variant(-7), Variant(2)), varInteger, "-3"},
        {"negative mod", Variant(-7) % Variant(2), varInteger, "-1"},
        {"real div rounds halves to even", VarDiv(Variant(7.5), Variant(2)), varInteger, "4"},
        {"real div rounds down to even", VarDiv(Variant(6.5), Variant(1)), varInteger, "6"},
        {"Unassigned + 1", Variant() + Variant(1), varInteger, "1"},
        {"Unassigned + string", Variant() + Variant("a"), varString, "a"},
        {"Currency + Double", Cur(1.5) + Variant(2.25), varCurrency, "3,75"},
        {"Currency + Integer", Cur(0.0001) + Variant(1), varCurrency, "1,0001"},
        {"Currency * Integer", Cur(1.5) * Variant(3), varCurrency, "4,5"},
        {"Currency / Integer", Cur(10) / Variant(4), varCurrency, "2,5"},
        {"Double * Currency", Variant(0.5) * Cur(3), varCurrency, "1,5"},
        {"Double / Currency is real", Variant(3.0) / Cur(2), varDouble, "1,5"},
        {"Currency * Double rounds to four places", Cur(1) * Variant(0.123456), varCurrency,
         "0,1235"},
        {"Null and False", Variant::Null() & Variant(false), varBoolean, "False"},
        {"True or Null", Variant(true) | Variant::Null(), varBoolean, "True"},
        {"Null and 0", Variant::Null() & Variant(0), varInteger, "0"},
        {"Integer overflow widens", Variant(2147483647) + Variant(1), varInt64, "2147483648"},
        {"Int64 overflow goes real", Variant(std::int64_t{9223372036854775807}) + Variant(1),
         varDouble, "9,22337203685478E18"},
        {"Smallint + Byte", Variant::FromSmallint(300) + Variant::FromByte(200), varInteger, "500"},
        {"True + 1", Variant(true) + Variant(1), varInteger, "0"},
        {"True * 1,5", Variant(true) * Variant(1.5), varDouble, "-1,5"},
        {"Date + 1", date + Variant(1), varDate, "06.03.2020"},
        {"Date - Date", Variant::FromDate(EncodeDate(2020, 3, 15)) - date, varDouble, "10"},
        {"True and False", Variant(true) & Variant(false), varBoolean, "False"},
        {"True or False", Variant(true) | Variant(false), varBoolean, "True"},
        {"True xor True", Variant(true) ^ Variant(true), varBoolean, "False"},
        {"True and 6 is bitwise", Variant(true) & Variant(6), varInteger, "6"},
        {"False or 6 is bitwise", Variant(false) | Variant(6), varInteger, "6"},
        {"12 and 10", Variant(12) & Variant(10), varInteger, "8"},
        {"12 or 3", Variant(12) | Variant(3), varInteger, "15"},
        {"12 xor 10", Variant(12) ^ Variant(10), varInteger, "6"},
        {"'True' and True", Variant("True") & Variant(true), varBoolean, "True"},
        {"'12' and 10", Variant("12") & Variant(10), varInteger, "8"},
        {"1 shl 31", Variant(1) << Variant(31), varInteger, "-2147483648"},
        {"-1 shr 28 is logical", Variant(-1) >> Variant(28), varInteger, "15"},
        {"Int64 shl", Variant(std::int64_t{1}) << Variant(40), varInt64, "1099511627776"},
        {"not True", ~Variant(true), varBoolean, "False"},
        {"not 0", ~Variant(0), varInteger, "-1"},
        {"not 'False'", ~Variant("False"), varBoolean, "True"},
        {"not '5'", ~Variant("5"), varInteger, "-6"},
        {"minus string", -Variant("5"), varDouble, "-5"},
        {"minus Integer min widens", -Variant(-2147483647 - 1), varInt64, "2147483648"},
        {"minus Currency", -Cur(1.5), varCurrency, "-1,5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.Type(), c.type) << c.name;
        EXPECT_EQ(c.result.ToString(), c.text) << c.name;
    }
    // Null propagates through arithmetic, and through logic unless the other
    // side decides the result.
    for (const Variant& r : {null + Variant(1), Variant(1) * null, Variant("x") + null,
                             VarDiv(null, Variant(0)), null & Variant(true), Variant(false) | null,
                             null ^ Variant(false), null & null, -null, ~null}) {
        EXPECT_TRUE(r.IsNull());
    }
}

TEST(Variant, ArithmeticErrors) {
    struct Case {
        const char* name;
        std::function<void()> run;
        Kind kind;
    };
    const Case cases[] = {
        {"'a' + 1", [] { (void)(Variant("a") + Variant(1)); }, Kind::TypeCast},
        {"'1.5' + 1 under a comma", [] { (void)(Variant("1.5") + Variant(1)); }, Kind::TypeCast},
        {"1 / 0", [] { (void)(Variant(1) / Variant(0)); }, Kind::ZeroDivide},
        {"1,5 / 0", [] { (void)(Variant(1.5) / Variant(0.0)); }, Kind::ZeroDivide},
        {"1 div 0", [] { (void)VarDiv(Variant(1), Variant(0)); }, Kind::DivByZero},
        {"1 mod 0", [] { (void)(Variant(1) % Variant(0)); }, Kind::DivByZero},
        {"array + 1", [] { (void)(Variant::ArrayOf({1}) + Variant(1)); }, Kind::InvalidOp},
        {"'x' and 1", [] { (void)(Variant("x") & Variant(1)); }, Kind::TypeCast},
    };
    for (const Case& c : cases) EXPECT_EQ(RaisedKind(c.run), c.kind) << c.name;
    try {
        (void)(Variant("a") + Variant(1));
    } catch (const EVariantError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Double)");
    }
}

TEST(Variant, Conversions) {
    FormatSettings point;
    point.DecimalSeparator = '.';
    EXPECT_EQ(Variant(true).ToInt32(), -1);
    EXPECT_EQ(Variant(true).ToDouble(), -1.0);
    EXPECT_EQ(Variant(true).ToString(), "True");
    EXPECT_EQ(Variant(false).ToInt64(), 0);
    EXPECT_EQ(Variant().ToInt32(), 0);
    EXPECT_EQ(Variant().ToString(), "");
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    struct Rounding {
        double value;
        std::int32_t expected;
    };
    for (const Rounding& c : {Rounding{2.5, 2}, Rounding{3.5, 4}, Rounding{-2.5, -2},
                              Rounding{2.4999, 2}, Rounding{-0.6, -1}}) {
        EXPECT_EQ(Variant(c.value).ToInt32(), c.expected) << c.value;
    }
    EXPECT_EQ(Variant("12").ToInt32(), 12);
    EXPECT_EQ(Variant(" 7").ToInt32(), 7);
    EXPECT_EQ(Variant("1,5").ToInt32(), 2);
    EXPECT_EQ(Variant("$10").ToInt32(), 16);
    EXPECT_EQ(Variant("True").ToInt32(), -1);
    EXPECT_EQ(Variant(0.1 + 0.2).ToString(), "0,3");
    EXPECT_EQ(Variant(1.5).ToString(point), "1.5");
    EXPECT_EQ(Variant::FromSingle(0.1f).ToString(), "0,100000001490116");
    EXPECT_EQ(Variant::FromSingle(0.5f).ToString(), "0,5");
    EXPECT_EQ(Cur(1.5).ToString(), "1,5");
    EXPECT_EQ(Variant::FromUInt64(18446744073709551615ULL).ToString(), "18446744073709551615");
    EXPECT_EQ(Variant::FromDate(EncodeDate(2020, 3, 5)).ToString(), "05.03.2020");
    EXPECT_EQ(Variant::FromDate(EncodeDateTime(2020, 3, 5, 8, 0, 0, 0)).ToString(),
              "05.03.2020 08:00:00");
    // The day 0 shows its time only, midnight too.
    EXPECT_EQ(Variant::FromDate(0.5).ToString(), "12:00:00");
    EXPECT_EQ(Variant::FromDate(0.0).ToString(), "00:00:00");
    EXPECT_EQ(Variant::FromDate(EncodeDate(2020, 3, 5) + 45.0 / kMSecsPerDay).ToString(),
              "05.03.2020");
    EXPECT_EQ(Variant("15.03.2020").ToDate(), EncodeDate(2020, 3, 15));
    EXPECT_EQ(Variant("1,23455").ToCurrency().Scaled, 12346);
    EXPECT_EQ(Variant(7).ToCurrency().Scaled, 70000);
    EXPECT_EQ(Cur(2.5).ToInt32(), 2);
    EXPECT_EQ(Cur(3.5).ToInt32(), 4);
    struct Flag {
        const char* text;
        bool expected;
    };
    for (const Flag& c : {Flag{"True", true}, Flag{"false", false}, Flag{"0", false},
                          Flag{"2", true}, Flag{"-1", true}}) {
        EXPECT_EQ(Variant(c.text).ToBool(), c.expected) << c.text;
    }
    EXPECT_TRUE(Variant(0.5).ToBool());

    struct Error {
        const char* name;
        std::function<void()> run;
        Kind kind;
    };
    const Error errors[] = {
        {"Null to Integer", [] { (void)Variant::Null().ToInt32(); }, Kind::TypeCast},
        {"Null to Double", [] { (void)Variant::Null().ToDouble(); }, Kind::TypeCast},
        {"Null to String", [] { (void)Variant::Null().ToString(); }, Kind::TypeCast},
        {"Null as Integer", [] { (void)Variant::Null().AsType(varInteger); }, Kind::TypeCast},
        {"text to Integer", [] { (void)Variant("abc").ToInt32(); }, Kind::TypeCast},
        {"text to Boolean", [] { (void)Variant("x").ToBool(); }, Kind::TypeCast},
        {"text to Date", [] { (void)Variant("x").ToDate(); }, Kind::TypeCast},
        {"3E9 to Integer", [] { (void)Variant(3e9).ToInt32(); }, Kind::Overflow},
        {"300 as Byte", [] { (void)Variant(300).AsType(varByte); }, Kind::Overflow},
        {"-1 as Word", [] { (void)Variant(-1).AsType(varWord); }, Kind::Overflow},
        {"1E300 to Currency", [] { (void)Variant(1e300).ToCurrency(); }, Kind::Overflow},
        {"UInt64 max to Int64", [] { (void)Variant::FromUInt64(~0ULL).ToInt64(); }, Kind::Overflow},
        {"array to String", [] { (void)Variant::ArrayOf({1}).ToString(); }, Kind::TypeCast},
    };
    for (const Error& c : errors) EXPECT_EQ(RaisedKind(c.run), c.kind) << c.name;
    try {
        (void)Variant::Null().ToInt32();
    } catch (const EVariantError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
    }
}

TEST(Variant, TextsReadAsNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12,5", true, 12.5},
        {" 7 ", true, 7},
        {"1 234,5", true, 1234.5},
        {"1\u00A0234,5", true, 1234.5},
        {"(5)", true, -5},
        {"5-", true, -5},
        {"+5", true, 5},
        {"12,5 zł", true, 12.5},
        {"zł 3", true, 3},
        {"1,5e2", true, 150},
        {"1e", true, 1},
        {"1.5", false, 0},
        {"(5", false, 0},
        {"--5", false, 0},
        {"5 x", false, 0},
        {"zł", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const Variant text(c.text);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(text.ToDouble(), c.value) << c.text;
        } else {
            EXPECT_EQ(RaisedKind([&] { (void)text.ToDouble(); }), Kind::TypeCast) << c.text;
        }
    }
    EXPECT_EQ(Variant("1 234,5678 zł").ToCurrency().Scaled, 12345678);
    EXPECT_EQ(Variant("1 000").ToInt32(), 1000);
    EXPECT_EQ((Variant("1 000") + Variant(1)).ToString(), "1001");
}

TEST(Variant, AsTypeKeepsTypeCodes) {
    struct Case {
        const char* name;
        Variant value;
        VarType type;
        const char* text;
    };
    const Case cases[] = {
        {"text to Smallint", Variant("123"), varSmallint, "123"},
        {"real to Byte", Variant(254.6), varByte, "255"},
        {"Integer to OleStr", Variant(5), varOleStr, "5"},
        {"Integer to UnicodeString", Variant(5), varUString, "5"},
        {"Boolean to String", Variant(true), varString, "True"},
        {"text to Boolean", Variant("false"), varBoolean, "False"},
        {"Integer to Currency", Variant(3), varCurrency, "3"},
        {"text to Double", Variant("2,5"), varDouble, "2,5"},
        {"Double to Single", Variant(0.25), varSingle, "0,25"},
        {"Double to Date", Variant(43895.5), varDate, "05.03.2020 12:00:00"},
        {"Unassigned to Integer", Variant(), varInteger, "0"},
        {"Null to Empty", Variant::Null(), varEmpty, ""},
        {"any to Variant", Variant(7), varInteger, "7"},
    };
    for (const Case& c : cases) {
        const Variant converted = c.value.AsType(c.type);
        EXPECT_EQ(converted.Type(), c.type) << c.name;
        EXPECT_EQ(converted.ToString(), c.text) << c.name;
    }
    EXPECT_EQ(Variant(7).AsType(varVariant).Type(), varInteger);
    EXPECT_EQ(VarTypeName(varArray | varWord), "Array Word");
    EXPECT_EQ(VarTypeName(varNull), "Null");
    EXPECT_EQ(VarTypeName(0x0FFE), "$0FFE");
}

TEST(Variant, Comparisons) {
    const Variant null = Variant::Null();
    struct Case {
        const char* name;
        bool result;
        bool expected;
    };
    const Case cases[] = {
        {"'5' = 5", Variant("5") == Variant(5), true},
        {"'5,0' = 5", Variant("5,0") == Variant(5), true},
        {"'10' < 9 compares numbers", Variant("10") < Variant(9), false},
        {"'10' < '9' compares texts", Variant("10") < Variant("9"), true},
        {"'abc' < 'abd'", Variant("abc") < Variant("abd"), true},
        {"texts are case-sensitive", Variant("a") == Variant("A"), false},
        {"Polish letters in alphabet order", Variant("ą") < Variant("b"), true},
        {"letters before case", Variant("a") < Variant("B"), true},
        {"Unassigned < text", Variant() < Variant("a"), true},
        {"Null = Null", null == null, true},
        {"Null = 0", null == Variant(0), false},
        {"Null <> 0", null != Variant(0), true},
        {"Null < 0", null < Variant(0), true},
        {"Null > 0", null > Variant(0), false},
        {"0 > Null", Variant(0) > null, true},
        {"Null <= Null", null <= null, true},
        {"Null = ''", null == Variant(""), false},
        {"Unassigned = 0", Variant() == Variant(0), true},
        {"Unassigned = ''", Variant() == Variant(""), true},
        {"Unassigned = Unassigned", Variant() == Variant(), true},
        {"Unassigned = Null", Variant() == null, false},
        {"True = -1", Variant(true) == Variant(-1), true},
        {"True = 'True'", Variant(true) == Variant("true"), true},
        {"Currency = Double", Cur(1.5) == Variant(1.5), true},
        {"Double beside Currency is rounded to four places", Cur(1.5) == Variant(1.50001), true},
        {"Currency < huge Double", Cur(1) < Variant(1e300), true},
        {"Currency < Integer", Cur(1.9999) < Variant(2), true},
        {"Date = Double", Variant::FromDate(43895.0) == Variant(43895.0), true},
        {"Integer = Double", Variant(2) == Variant(2.0), true},
        {"Int64 > Integer", Variant(std::int64_t{1} << 40) > Variant(2147483647), true},
        {"UInt64 max > Int64 max",
         Variant::FromUInt64(~0ULL) > Variant(std::int64_t{9223372036854775807}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_EQ(RaisedKind([] { (void)(Variant("a") == Variant(5)); }), Kind::TypeCast);
    EXPECT_EQ(RaisedKind([] { (void)(Variant::ArrayOf({}) == Variant(5)); }), Kind::InvalidOp);
    EXPECT_TRUE((Variant("5") == Variant(5)) == VarOp(VariantOp::CmpEq, "5", 5).ToBool());
    EXPECT_EQ(VarOp(VariantOp::CmpLt, 1, 2).Type(), varBoolean);

    struct Relation {
        const char* name;
        Variant left, right;
        VariantRelationship expected;
    };
    const Relation relations[] = {
        {"Null, Null", null, null, VariantRelationship::Equal},
        {"Null, 1", null, 1, VariantRelationship::NotEqual},
        {"Unassigned, 0", Variant(), 0, VariantRelationship::NotEqual},
        {"Unassigned, Unassigned", Variant(), Variant(), VariantRelationship::Equal},
        {"1, 2", 1, 2, VariantRelationship::LessThan},
        {"'b', 'a'", "b", "a", VariantRelationship::GreaterThan},
        {"2,0, 2", 2.0, 2, VariantRelationship::Equal},
    };
    for (const Relation& c : relations) {
        EXPECT_EQ(VarCompareValue(c.left, c.right), c.expected) << c.name;
    }
}

TEST(Variant, Arrays) {
    const Variant mixed = Variant::ArrayOf({1, "a", Variant::Null()});
    EXPECT_EQ(mixed.Type(), varArray | varVariant);
    EXPECT_TRUE(mixed.IsArray());
    EXPECT_EQ(mixed.ArrayDimCount(), 1);
    EXPECT_EQ(mixed.ArrayLowBound(), 0);
    EXPECT_EQ(mixed.ArrayHighBound(), 2);
    EXPECT_EQ(mixed[1].ToString(), "a");
    EXPECT_TRUE(mixed[2].IsNull());

    Variant words = Variant::CreateArray({{1, 3}}, varWord);
    EXPECT_EQ(words.Type(), varArray | varWord);
    EXPECT_EQ(words[1].Type(), varWord);
    EXPECT_EQ(words[1].ToInt32(), 0);
    words.PutElement({2}, "7");
    EXPECT_EQ(words[2].Type(), varWord);
    EXPECT_EQ(words[2].ToInt32(), 7);
    EXPECT_EQ(RaisedKind([&] { words.PutElement({3}, -1); }), Kind::Overflow);

    // Copies are deep.
    Variant copy = words;
    copy.PutElement({2}, 9);
    EXPECT_EQ(words[2].ToInt32(), 7);

    words.ArrayRedim(5);
    EXPECT_EQ(words.ArrayHighBound(), 5);
    EXPECT_EQ(words[2].ToInt32(), 7);
    EXPECT_EQ(words[5].ToInt32(), 0);
    words.ArrayRedim(1);
    EXPECT_EQ(words.ArrayHighBound(), 1);
    EXPECT_EQ(RaisedKind([&] { (void)words[2]; }), Kind::BadIndex);

    Variant grid = Variant::CreateArray({{0, 1}, {1, 2}});
    grid.PutElement({1, 2}, "x");
    grid.PutElement({0, 1}, 5);
    EXPECT_EQ(grid.ArrayDimCount(), 2);
    EXPECT_EQ(grid.ArrayLowBound(2), 1);
    EXPECT_EQ(grid.GetElement({1, 2}).ToString(), "x");
    EXPECT_EQ(grid.GetElement({0, 1}).ToInt32(), 5);
    EXPECT_TRUE(grid.GetElement({0, 2}).IsEmpty());
    grid.ArrayRedim(3);
    EXPECT_EQ(grid.GetElement({1, 2}).ToString(), "x");
    EXPECT_EQ(grid.GetElement({0, 1}).ToInt32(), 5);

    // Each element converted, bounds kept.
    const Variant asBytes = Variant::ArrayOf({"1", 2.6}).AsType(varArray | varByte);
    EXPECT_EQ(asBytes.Type(), varArray | varByte);
    EXPECT_EQ(asBytes[0].Type(), varByte);
    EXPECT_EQ(asBytes[1].ToInt32(), 3);

    EXPECT_EQ(Variant::CreateArray({{0, -1}}).ArrayHighBound(), -1);
    struct Error {
        const char* name;
        std::function<void()> run;
        Kind kind;
    };
    const Error errors[] = {
        {"bounds reversed",
         [] {
             (void)Variant::CreateArray({{2, 0}});
         },
         Kind::ArrayCreate},
        {"no dimensions", [] { (void)Variant::CreateArray({}); }, Kind::ArrayCreate},
        {"Null elements",
         [] {
             (void)Variant::CreateArray({{0, 1}}, varNull);
         },
         Kind::ArrayCreate},
        {"index below", [&] { (void)mixed[-1]; }, Kind::BadIndex},
        {"wrong index count", [&] { (void)grid.GetElement({0}); }, Kind::BadIndex},
        {"dimension out of range", [&] { (void)mixed.ArrayLowBound(2); }, Kind::BadIndex},
        {"not an array", [] { (void)Variant(1).ArrayHighBound(); }, Kind::NotArray},
        {"scalar as array", [] { (void)Variant(1).AsType(varArray | varInteger); }, Kind::TypeCast},
    };
    for (const Error& c : errors) EXPECT_EQ(RaisedKind(c.run), c.kind) << c.name;
}

}  // namespace
}  // namespace qo::platform
