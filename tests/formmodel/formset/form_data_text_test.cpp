/*
 * Checks the text rules that turn form data into sections, entries and typed field values.
 * ReadIniSections cuts the text into named entries, IsFormSectionName and IsFieldKey tell which of
 * them belong to forms and fields, SplitFieldValue separates the stored value from the visible
 * text, and InferDataType picks a type from the characters alone. The functions are tried one by
 * one on literal input, with no state between calls.
 */
#include "formmodel/formset/form_data_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formmodel/formset/data_type.h"

namespace qo::formmodel {
namespace {

using std::nullopt;

// An entry such as x,y,VV=z is cut at the marker, so commas before it stay in the value. Quotes
// are removed only when the split is accepted: in the row with x as its second piece the whole
// entry stays as written, quotes included.
TEST(FormDataText, SplitsFieldValues) {
    struct Case {
        const char* name;
        const char* entry;
        // None means the entry says nothing about this part, which differs from an empty text:
        // 1,VV= gives an empty visible text, while 0,5 gives none.
        std::optional<std::string> value;
        std::optional<std::string> visible;
    } cases[] = {
        {"value and visible", "100,VV=sto", "100", "sto"},
        {"commas without VV stay in the value", "a,b,c", "a,b,c", nullopt},
        {"cut at the first ,VV=", "x,y,VV=z", "x,y", "z"},
        {"lower-case vv is cut as written", "x,y,vv=z", "x,y", "z"},
        {"visible only", "VV=only", nullopt, "only"},
        {"empty entry sets nothing", "", nullopt, nullopt},
        {"decimal comma is text", "0,5", "0,5", nullopt},
        {"quoted piece keeps its comma", "\"a,b\",VV=c", "a,b", "c"},
        {"quotes removed from a lone piece", "\"abc\"", "abc", nullopt},
        {"doubled quote inside quotes", "\"a\"\"b\"", "a\"b", nullopt},
        {"empty visible text", "1,VV=", "1", ""},
        {"quoted pieces discarded when the second is no VV", "\"a,b\",x", "\"a,b\",x", nullopt},
        {"visible ends at the next comma when the second piece is VV", "5,VV=a=b,c", "5", "a=b"},
        {"trailing comma", "7,", "7,", nullopt},
        {"line-break substitute", "Linia1\xC5\xA3Linia2", "Linia1\r\nLinia2", nullopt},
        {"blank substitute",
         "\xCB\x99"
         "abc"
         "\xCB\x99",
         " abc ", nullopt},
        {"substitutes stay in the visible text",
         "1,VV=a\xCB\x99"
         "b",
         "1",
         "a\xCB\x99"
         "b"},
        {"VV piece without = is no visible text", "VV,x", "VV,x", nullopt},
    };
    for (const Case& c : cases) {
        const TFieldValueParts parts = SplitFieldValue(c.entry);
        EXPECT_EQ(parts.Value, c.value) << c.name;
        EXPECT_EQ(parts.Visible, c.visible) << c.name;
    }
}

// Zeros and ones with a leading 0 are bits, so 0101 is bits but 1 is a float. Other runs of digits
// and points are floats, even 1.2.3, so this type is no promise that the text can be read as a
// number. A comma, sign or blank makes it text.
TEST(FormDataText, InfersTypes) {
    struct Case {
        const char* text;
        TDataType type;
    } cases[] = {
        {"0", TDataType::dt_Bits},    {"0101", TDataType::dt_Bits},
        {"1", TDataType::dt_Float},   {"12.50", TDataType::dt_Float},
        {"007", TDataType::dt_Float}, {"1.2.3", TDataType::dt_Float},
        {"0.5", TDataType::dt_Float}, {"12,50", TDataType::dt_Text},
        {"-5", TDataType::dt_Text},   {"2020-03-15", TDataType::dt_Text},
        {"", TDataType::dt_Text},     {"0 1", TDataType::dt_Text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InferDataType(c.text), c.type) << "'" << c.text << "'";
    }
}

// A field key is P in either case with a digit after it, which keeps PackID and Pesel out. A form
// section needs the underscore after FORM.
TEST(FormDataText, RecognisesFieldKeysAndFormSections) {
    EXPECT_TRUE(IsFieldKey("P12"));
    EXPECT_TRUE(IsFieldKey("p3a"));
    EXPECT_FALSE(IsFieldKey("PackID"));
    EXPECT_FALSE(IsFieldKey("Pesel"));
    EXPECT_FALSE(IsFieldKey("P"));
    EXPECT_FALSE(IsFieldKey("X1"));
    EXPECT_TRUE(IsFormSectionName("FORM_1"));
    EXPECT_TRUE(IsFormSectionName("form_PIT"));
    EXPECT_FALSE(IsFormSectionName("FORM"));
    EXPECT_FALSE(IsFormSectionName("DANE"));
}

TEST(FormDataText, ReadsIniSections) {
    // The text mixes all three kinds of line break, and the lone carriage return must still end
    // its line or P1 would be lost.
    const auto sections = ReadIniSections(
        "orphan=1\r\n"
        "  [ FORM_A ]  \r\n"
        "; comment\r\n"
        "\r\n"
        "  symbol =  PIT-37  \n"
        "no equals sign\r"
        "P1=a=b\r\n"
        "[FORM_A]\n"
        "ID=2\n");
    // The entry before the first heading belongs to no section and is dropped.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].Name, "FORM_A");
    // The comment, the blank line and the line without an equals sign leave no entries.
    ASSERT_EQ(sections[0].Entries.size(), 2u);
    EXPECT_EQ(sections[0].Entries[0].Name, "symbol");
    EXPECT_EQ(sections[0].Entries[0].Value, "PIT-37");
    EXPECT_EQ(sections[0].Entries[1].Name, "P1");
    // Only the first equals sign separates name and value.
    EXPECT_EQ(sections[0].Entries[1].Value, "a=b");
    // Names are found without regard to case, and a name that is absent gives an empty text. ID
    // appears only in the second section, so the first must not see it.
    EXPECT_EQ(sections[0].ReadString("SYMBOL"), "PIT-37");
    EXPECT_EQ(sections[0].ReadString("ID"), "");
    // A repeated section keeps its own entries.
    EXPECT_EQ(sections[1].ReadString("id"), "2");
}

}  // namespace
}  // namespace qo::formmodel
