/*
 * Checks how one form field converts its stored value and when it reports a change. The readers
 * AsBits, AsCurrency, AsDate, AsFloat and AsNumber work on whatever Variant was written last, and
 * those that can fail throw a message naming the field's symbol and text. The data type is set
 * apart from the value and matters for dates, so tests that imitate loading set the text first and
 * infer the type from it. A field can also hold a visible text, which stands beside the value
 * without replacing it.
 */
#include "formmodel/formset/formul_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formmodel/formset/data_type.h"
#include "platform/date_time.h"

namespace qo::formmodel {
namespace {

// A field as loading leaves it: a text value and the type inferred from it.
void Loaded(TFormulField& field, const std::string& symbol, const std::string& text) {
    field.SetSymbol(symbol);
    field.SetAsString(text);
    // The type is set separately from the value, so a field reused for another text needs this
    // call again or it would keep the old type.
    field.SetDataType(InferDataType(text));
}

// Gives an empty text when nothing is thrown, which then fails the comparison with the expected
// message. Exceptions of other kinds pass through and fail the test by themselves.
std::string ErrorOf(const auto& read) {
    try {
        read();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// A 1 at zero-based position n sets bit n, but position 0 is ignored. So 0101 gives bits 1 and 3,
// a lone 1 gives nothing, and in 0x1 the other character merely takes up a place.
TEST(FormulField, AsBits) {
    struct Case {
        const char* text;
        std::vector<int> bits;
    } cases[] = {
        {"0101", {1, 3}}, {"0000001", {6}}, {"1", {}}, {"", {}}, {"11", {1}}, {"0x1", {2}},
    };
    for (const Case& c : cases) {
        TFormulField field;
        Loaded(field, "1", c.text);
        TBits expected;
        for (const int b : c.bits) expected.set(b);
        EXPECT_EQ(field.AsBits(), expected) << "'" << c.text << "'";
    }
    // Bit 255 is the last one kept.
    TFormulField longField;
    Loaded(longField, "1", std::string(300, '1'));
    // Of 300 ones, positions 1 to 255 count and position 0 is ignored, which makes 255 bits.
    EXPECT_EQ(longField.AsBits().count(), 255u);
    EXPECT_FALSE(longField.AsBits().test(0));
}

// Amounts are counted in ten-thousandths, so 1,5 is 15000, and 0,00006 is 0.6 of a unit and rounds
// up to 1. Comma and point both work as the decimal sign, but grouped thousands are refused.
TEST(FormulField, AsCurrency) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> scaled;  // none: the amount message
    } cases[] = {
        {"1,5", 15000},   {"12.50", 125000}, {"", 0},     {"-3,25", -32500},       {"0,00006", 1},
        {"1.234,56", {}}, {"1 234,56", {}},  {"abc", {}}, {"84520.37", 845203700},
    };
    for (const Case& c : cases) {
        TFormulField field;
        Loaded(field, "30", c.text);
        if (c.scaled) {
            EXPECT_EQ(field.AsCurrency().Scaled, *c.scaled) << "'" << c.text << "'";
        } else {
            EXPECT_EQ(ErrorOf([&] { field.AsCurrency(); }),
                      std::string("W polu 30 kwota \"") + c.text + "\" ma nieprawidłowy format");
        }
    }
    // A field that was never written reads as zero instead of failing.
    TFormulField unset;
    EXPECT_EQ(unset.AsCurrency().Scaled, 0);
}

// With the float type the same digits can mean different things: 2020 is the first day of that
// year, 7 is July 2000, and 45000 is a serial day number, while 123 fits none of these and fails.
// As text only day-month-year with dashes is read, or an empty text as 0.
TEST(FormulField, AsDate) {
    struct Case {
        const char* name;
        const char* text;
        TDataType type;
        std::optional<platform::TDateTime> date;  // none: the date message
    } cases[] = {
        {"float year", "2020", TDataType::dt_Float, platform::EncodeDate(2020, 1, 1)},
        {"float month", "7", TDataType::dt_Float, platform::EncodeDate(2000, 7, 1)},
        {"two-digit month", "12", TDataType::dt_Float, platform::EncodeDate(2000, 12, 1)},
        {"serial date", "45000", TDataType::dt_Float, 45000.0},
        {"serial with a fraction", "45000.5", TDataType::dt_Float, 45000.5},
        {"text date", "15-03-2020", TDataType::dt_Text, platform::EncodeDate(2020, 3, 15)},
        {"text year", "2020", TDataType::dt_Text, std::nullopt},
        {"empty text", "", TDataType::dt_Text, 0.0},
        {"dotted text date", "15.03.2020", TDataType::dt_Text, std::nullopt},
        {"bad month", "31-13-2020", TDataType::dt_Text, std::nullopt},
        {"three digits", "123", TDataType::dt_Float, std::nullopt},
        {"bits type with a date", "15-03-2020", TDataType::dt_Bits,
         platform::EncodeDate(2020, 3, 15)},
        {"unknown type, empty", "", TDataType::dt_Unknown, std::nullopt},
    };
    for (const Case& c : cases) {
        TFormulField field;
        field.SetSymbol("10");
        field.SetAsString(c.text);
        // The type comes from the row and not from InferDataType, so combinations that inference
        // would not give are covered too, such as 2020 as text.
        field.SetDataType(c.type);
        if (c.date) {
            EXPECT_DOUBLE_EQ(field.AsDate(), *c.date) << c.name;
        } else {
            EXPECT_EQ(ErrorOf([&] { field.AsDate(); }),
                      std::string("W polu 10 data \"") + c.text + "\" ma nieprawidłowy format")
                << c.name;
        }
    }
}

TEST(FormulField, AsFloatAndAsNumber) {
    TFormulField field;
    Loaded(field, "4", "12.25");
    EXPECT_DOUBLE_EQ(field.AsFloat(), 12.25);
    // A decimal comma is refused here although AsCurrency accepts it.
    Loaded(field, "4", "12,25");
    EXPECT_EQ(ErrorOf([&] { field.AsFloat(); }),
              "W polu 4 liczba \"12,25\" ma nieprawidłowy format");
    // An empty text is an error for a float, while the amount of such a field is 0.
    Loaded(field, "4", "");
    EXPECT_EQ(ErrorOf([&] { field.AsFloat(); }), "W polu 4 liczba \"\" ma nieprawidłowy format");

    // This is 2 to the power 53 plus 1, which a double cannot hold, so a detour through floating
    // point would change the last digit.
    Loaded(field, "5", "9007199254740993");
    EXPECT_EQ(field.AsNumber(), 9007199254740993LL);
    Loaded(field, "5", "1.5");
    EXPECT_EQ(ErrorOf([&] { field.AsNumber(); }), "W polu 5 numer \"1.5\" ma nieprawidłowy format");
    TFormulField unset;
    EXPECT_EQ(unset.AsNumber(), 0);
    // Null is not the same as unset: the unset field gave 0, Null gives the error. The message has
    // two blanks in a row because the symbol between them is empty.
    unset.SetValue(platform::Variant::Null());
    EXPECT_EQ(ErrorOf([&] { unset.AsNumber(); }), "W polu  numer \"\" ma nieprawidłowy format");
}

// Each typed write stores a Variant of its own type instead of a text, and the readers convert
// from there: 1.5 written as a float reads as the amount 15000.
TEST(FormulField, TypedWritesReadBack) {
    TFormulField field;
    field.SetAsFloat(1.5);
    EXPECT_EQ(field.Value().Type(), platform::varDouble);
    EXPECT_DOUBLE_EQ(field.AsFloat(), 1.5);
    EXPECT_EQ(field.AsCurrency().Scaled, 15000);

    field.SetAsCurrency(platform::Currency::FromScaled(12345));
    EXPECT_EQ(field.Value().Type(), platform::varCurrency);
    EXPECT_EQ(field.AsCurrency().Scaled, 12345);

    field.SetAsDate(platform::EncodeDate(2025, 4, 30));
    EXPECT_EQ(field.Value().Type(), platform::varDate);
    EXPECT_DOUBLE_EQ(field.AsDate(), platform::EncodeDate(2025, 4, 30));

    field.SetAsNumber(42);
    EXPECT_EQ(field.Value().Type(), platform::varInt64);
    EXPECT_EQ(field.AsNumber(), 42);
    EXPECT_EQ(field.AsString(), "42");
}

// The flag is raised only when the new value compares unequal to the old one, so it is cleared
// between steps to see the effect of each write.
TEST(FormulField, ValueWritesAndChangeFlag) {
    TFormulField field;
    EXPECT_EQ(field.DataType(), TDataType::dt_Unknown);
    EXPECT_EQ(field.DateFormatVisible(), "yyyy-MM-dd");
    EXPECT_FALSE(field.AsBoolean());

    field.SetAsString("");  // equal to the unset value
    EXPECT_FALSE(field.Modified());
    EXPECT_TRUE(field.Value().IsEmpty());

    // Booleans are kept as text: true is 1 and false is the empty text, which is why an unset
    // field also reads as false.
    field.SetAsBoolean(true);
    EXPECT_EQ(field.AsString(), "1");
    EXPECT_TRUE(field.AsBoolean());
    EXPECT_TRUE(field.Modified());

    field.SetModified(false);
    field.SetValue(platform::Variant("1"));
    EXPECT_FALSE(field.Modified());
    field.SetValue(platform::Variant(std::int32_t{1}));  // "1" and 1 compare equal
    EXPECT_FALSE(field.Modified());

    field.SetAsString("abc");
    field.SetModified(false);
    field.SetAsFloat(2.5);  // a text that is no number is simply different
    EXPECT_TRUE(field.Modified());
    EXPECT_DOUBLE_EQ(field.AsFloat(), 2.5);

    field.SetAsBoolean(false);
    EXPECT_EQ(field.AsString(), "");
    EXPECT_FALSE(field.AsBoolean());
}

// An empty visible text changes nothing, and reading it then falls back to the value. Use
// ExistValueVisible to tell a real visible text from that fallback.
TEST(FormulField, ValueVisible) {
    TFormulField field;
    field.SetAsString("1");
    field.SetModified(false);
    field.SetValueVisible("");
    EXPECT_FALSE(field.Modified());
    EXPECT_FALSE(field.ExistValueVisible());
    EXPECT_EQ(field.ValueVisible(), "1");

    field.SetValueVisible("jeden");
    EXPECT_TRUE(field.Modified());
    EXPECT_TRUE(field.ExistValueVisible());
    EXPECT_EQ(field.ValueVisible(), "jeden");
    // Writing the visible text leaves the stored value alone.
    EXPECT_EQ(field.AsString(), "1");
}

// The day has no leading zero and the month name is in the genitive, as Polish dates need.
TEST(FormulField, LongDate) {
    EXPECT_EQ(DateToLongDateStr(platform::EncodeDate(2026, 12, 26)), "26 grudnia 2026");
    EXPECT_EQ(DateToLongDateStr(platform::EncodeDate(2025, 3, 1)), "1 marca 2025");
}

}  // namespace
}  // namespace qo::formmodel
