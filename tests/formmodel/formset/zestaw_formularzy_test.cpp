/*
 * Checks how a set of forms is loaded from sectioned text, how attached forms are linked to their
 * main forms, and how change flags move between set, form and field. Each form section becomes a
 * TFormulData, its P entries become fields, and an attached form names its main form's ID in MDID.
 * Links run both ways between forms, and a form that is destroyed has to drop out of the lists of
 * those linked to it. Loading adds to what the set already holds, so later loads can link to
 * earlier forms.
 */
#include "formmodel/formset/zestaw_formularzy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace qo::formmodel {
namespace {

// Goes through a list of lines; TextLoadsAsItsLines compares this path with LoadFromText.
void Load(TZestawFormularzy& set, std::string_view text) {
    platform::StringList lines;
    lines.SetText(text);
    set.LoadFromStrings(lines);
}

// Aliases of the set's forms in set order.
std::string Order(const TZestawFormularzy& set) {
    std::string order;
    for (int i = 0; i < set.Count(); ++i) order += (i ? "," : "") + set.Items(i)->AliasSymbol();
    return order;
}

// Linking cannot rely on the main form being read first: in the first row MDID=A1 appears before
// any form has that ID. Either way the main form ends up ahead of its attachment.
TEST(ZestawFormularzy, LinksAttachedFormsInEitherOrder) {
    struct Case {
        const char* name;
        const char* text;
        const char* order;
    } cases[] = {
        {"attached before its main form",
         "[FORM_B]\nalias=ZAL\nID=A2\nMDID=A1\n[FORM_A]\nalias=GLOWNY\nID=A1\n", "GLOWNY,ZAL"},
        {"main form first", "[FORM_A]\nalias=GLOWNY\nID=A1\n[form_b]\nalias=ZAL\nID=A2\nMDID=A1\n",
         "GLOWNY,ZAL"},
    };
    for (const Case& c : cases) {
        TZestawFormularzy set;
        Load(set, c.text);
        ASSERT_EQ(set.Count(), 2) << c.name;
        EXPECT_EQ(Order(set), c.order) << c.name;
        TFormulData* main = set.GetFormulDataByID("A1");
        TFormulData* sub = set.GetFormulDataByID("A2");
        // Stops here if a lookup failed, since the pointers are dereferenced below.
        ASSERT_TRUE(main && sub) << c.name;
        EXPECT_EQ(main->MainDataCount(), 0) << c.name;
        ASSERT_EQ(main->SubDataCount(), 1) << c.name;
        EXPECT_EQ(main->GetSubData(0), sub) << c.name;
        // Aliases are matched without regard to case but identifiers exactly, so zal finds ZAL
        // while a2 does not find A2.
        EXPECT_EQ(main->SubDataByAlias("zal"), sub) << c.name;
        EXPECT_EQ(main->SubDataByID("A2"), sub) << c.name;
        EXPECT_EQ(main->SubDataByID("a2"), nullptr) << c.name;
        ASSERT_EQ(sub->MainDataCount(), 1) << c.name;
        EXPECT_EQ(sub->MainDatabyAlias("Glowny"), main) << c.name;
    }
}

// The text itself loads as the list of its lines does, line breaks of any kind included.
TEST(ZestawFormularzy, TextLoadsAsItsLines) {
    // Two main forms share the ID A1 and the third names it in MDID. The mix of line breaks has to
    // give the same source lines on both paths.
    const std::string text =
        "[FORM_A]\r\nalias=G1\rID=A1\nP1=1\r\n\r\n[FORM_B]\nalias=G2\nID=A1\n"
        "[FORM_C]\r\nalias=ZAL\r\nID=A2\r\nMDID=A1\r\nP2=x,VV=y";
    TZestawFormularzy fromLines, fromText;
    Load(fromLines, text);
    fromText.LoadFromText(text);
    EXPECT_EQ(fromText.SourceData(), fromLines.SourceData());
    EXPECT_EQ(Order(fromText), "G1,G2,ZAL");
    TFormulData* sub = fromText.GetFormulDataByID("A2");
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->MainDataCount(), 2) << "linked to every form of its main identifier";
    EXPECT_EQ(sub->GetMainData(0)->AliasSymbol(), "G1");
    EXPECT_EQ(sub->GetMainData(1)->AliasSymbol(), "G2");
    EXPECT_EQ(sub->Fields(0).ValueVisible(), "y");
    // Lookup by ID gives the first form in set order, which is G1, the one with field 1.
    EXPECT_EQ(fromText.GetFormulDataByID("A1")->Fields(0).AsString(), "1");
}

TEST(ZestawFormularzy, KeepsGroupsInSectionOrderAndAppendsOnReload) {
    TZestawFormularzy set;
    Load(set,
         "[FORM_1]\nalias=Z1\nID=3\nMDID=1\n"
         "[FORM_2]\nalias=G1\nID=1\n"
         "[OTHER]\nalias=X\n"
         "[FORM_3]\nalias=Z2\nID=4\nMDID=2\n"
         "[FORM_4]\nalias=G2\nID=2\n"
         "[FORM_5]\nalias=SIEROTA\nID=5\nMDID=99\n");
    // Main forms come first and attached ones after them, each group in section order, and the
    // section that is no form is left out. An MDID that matches nothing still places the form
    // among the attached ones, only without a link.
    EXPECT_EQ(Order(set), "G1,G2,Z1,Z2,SIEROTA");
    TFormulData* orphan = set.GetFormulDataByID("5");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->MainDataCount(), 0);

    // A second load appends; an attached form links to a main form loaded earlier.
    Load(set, "[FORM_6]\nalias=Z3\nID=6\nMDID=1\n");
    EXPECT_EQ(Order(set), "G1,G2,Z1,Z2,SIEROTA,Z3");
    // Form 1 now has Z1 from the first load and Z3 from the second.
    EXPECT_EQ(set.GetFormulDataByID("1")->SubDataCount(), 2);
    // The source text is that of the last load only, unlike the forms, which add up.
    EXPECT_EQ(set.SourceData(), "[FORM_6]\r\nalias=Z3\r\nID=6\r\nMDID=1\r\n");
}

// Both sections have the same name, so looking their data up by name would give the first one's
// values twice.
TEST(ZestawFormularzy, RepeatedSectionNameKeepsEachSectionsData) {
    TZestawFormularzy set;
    Load(set, "[FORM_A]\nID=1\nP1=pierwszy\n[FORM_A]\nID=2\nP1=drugi\n");
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Items(0)->GetFieldValue("1", "").ToString(), "pierwszy");
    EXPECT_EQ(set.Items(1)->ID(), "2");
    EXPECT_EQ(set.Items(1)->GetFieldValue("1", "").ToString(), "drugi");
}

// Form A has neither name nor DIGXName, so its caption and definition name fall back to the
// symbol; form B shows both given explicitly. The correction flag is true for 1 and 01 and false
// for 2, for a word and for a missing entry.
TEST(ZestawFormularzy, ReadsFormProperties) {
    TZestawFormularzy set;
    Load(set,
         "[FORM_A]\n symbol = PIT-36 \nalias=PIT36\nID=1001\nType=1\n"
         "DIGXNameZ=PIT36Z\nPackID=PAK1\nKorekta=1\n"
         "[FORM_B]\nsymbol=VAT-7\nname=Deklaracja VAT-7\nDIGXName=VAT7(21)\nKorekta=2\n"
         "[FORM_C]\nsymbol=C\nKorekta=tak\n"
         "[FORM_D]\nsymbol=D\n"
         "[FORM_E]\nsymbol=E\nKorekta=01\n");
    ASSERT_EQ(set.Count(), 5);
    const TFormulData& a = *set.Items(0);
    EXPECT_EQ(a.ProjectSymbol(), "PIT-36");
    EXPECT_EQ(a.UserShortCaption(), "PIT-36");
    EXPECT_EQ(a.ShortCaption(), "PIT-36");
    EXPECT_EQ(a.DigXName(), "PIT-36");
    EXPECT_EQ(a.DigXNameZ(), "PIT36Z");
    EXPECT_EQ(a.PackID(), "PAK1");
    EXPECT_EQ(a.TypeID(), "1");
    EXPECT_TRUE(a.Korekta());
    const TFormulData& b = *set.Items(1);
    EXPECT_EQ(b.ShortCaption(), "Deklaracja VAT-7");
    EXPECT_EQ(b.DigXName(), "VAT7(21)");
    EXPECT_FALSE(b.Korekta());
    EXPECT_FALSE(set.Items(2)->Korekta());
    EXPECT_FALSE(set.Items(3)->Korekta());
    EXPECT_TRUE(set.Items(4)->Korekta());

    TFormulData& pack = *set.Items(0);
    // The switch hides both collective properties on a form that has them loaded.
    pack.SetBezPakietowZbiorczych(true);
    EXPECT_EQ(pack.DigXNameZ(), "");
    EXPECT_EQ(pack.PackID(), "");
    // An index outside the set, negative or too large, gives a null pointer.
    EXPECT_EQ(set.Items(5), nullptr);
    EXPECT_EQ(set.Items(-1), nullptr);
}

TEST(ZestawFormularzy, LoadsFieldsInOrder) {
    TZestawFormularzy set;
    // PackID, Pesel and P have no digit after the letter and must not become fields, which leaves
    // nine. P2 occurs twice and is kept as two fields.
    Load(set,
         "[FORM_A]\nP1=0\nP2=1\nP3=0,5\nPackID=X\nPesel=80010112345\nP=7\n"
         "p3a=Linia1\xC5\xA3Linia2\nP5=\xCB\x99"
         "abc"
         "\xCB\x99\nP6=\"a,b\",VV=c\n"
         "P8=1,VV=\nP9=\nP2=drugi\n");
    TFormulData& form = *set.Items(0);
    struct Case {
        const char* symbol;
        const char* value;
        TDataType type;
        const char* visible;
    } cases[] = {
        {"1", "0", TDataType::dt_Bits, "0"},
        {"2", "1", TDataType::dt_Float, "1"},
        {"3", "0,5", TDataType::dt_Text, "0,5"},
        {"3a", "Linia1\r\nLinia2", TDataType::dt_Text, "Linia1\r\nLinia2"},
        {"5", " abc ", TDataType::dt_Text, " abc "},
        {"6", "a,b", TDataType::dt_Text, "c"},
        {"8", "1", TDataType::dt_Float, "1"},
        {"9", "", TDataType::dt_Text, ""},
        {"2", "drugi", TDataType::dt_Text, "drugi"},
    };
    // Must hold before the loop, which uses one index for both the fields and the table.
    ASSERT_EQ(form.FieldCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < form.FieldCount(); ++i) {
        const Case& c = cases[i];
        const TFormulField& field = form.Fields(i);
        EXPECT_EQ(field.Symbol(), c.symbol) << "field " << i;
        EXPECT_EQ(field.AsString(), c.value) << "P" << c.symbol;
        EXPECT_EQ(field.DataType(), c.type) << "P" << c.symbol;
        EXPECT_EQ(field.ValueVisible(), c.visible) << "P" << c.symbol;
    }
    EXPECT_TRUE(form.Fields(7).Value().IsEmpty());  // 'P9=' leaves the value unset
    // P8 has an empty text after its marker, which counts as no visible text, so the field shows
    // its value 1 instead.
    EXPECT_FALSE(form.Fields(6).ExistValueVisible());
    // Lookups find the first field of a symbol, without regard to case.
    EXPECT_EQ(form.GetField("2", "", false), &form.Fields(1));
    EXPECT_EQ(form.GetField("3A", "", false), &form.Fields(3));
}

TEST(ZestawFormularzy, ChangeFlags) {
    TZestawFormularzy set;
    Load(set, "[FORM_A]\nID=1\nP1=x\n");
    EXPECT_TRUE(set.Modified());  // loading marks new forms and fields
    set.SetModified(false);
    EXPECT_FALSE(set.Modified());

    TFormulData& form = *set.Items(0);
    // Reading a missing field gives an empty value without creating the field, so nothing is
    // marked.
    EXPECT_EQ(form.GetFieldValue("7", "").ToString(), "");
    EXPECT_EQ(form.GetField("7", "", false), nullptr);
    EXPECT_FALSE(set.Modified());

    form.SetID("2");          // plain property
    form.SetAliasSymbol("");  // unchanged
    EXPECT_FALSE(set.Modified());

    // Unlike GetField with false, this call adds the missing field, and that alone marks the form
    // and the set.
    form.GetField_("7", "");
    EXPECT_TRUE(form.Modified());
    EXPECT_TRUE(set.Modified());
    set.SetModified(false);

    form.GetField_("1", "").SetAsString("x");  // same value
    EXPECT_FALSE(set.Modified());
    form.SetFieldValue("1", "", platform::Variant("y"));
    EXPECT_TRUE(form.Fields(0).Modified());
    EXPECT_TRUE(set.Modified());
    // Clearing a form clears its fields as well.
    form.SetModified(false);
    EXPECT_FALSE(form.Fields(0).Modified());

    form.SetUserShortCaption("Nowy");
    EXPECT_TRUE(form.Modified());
    // Clearing the set reaches down to its forms, but setting it does not: afterwards the set is
    // marked and the form is not.
    set.SetModified(false);
    set.SetModified(true);
    EXPECT_TRUE(set.Modified());
    EXPECT_FALSE(form.Modified());
}

TEST(ZestawFormularzy, FormsGoingAwayLeaveTheLinks) {
    TZestawFormularzy set;
    Load(set, "[FORM_A]\nalias=G\nID=1\n");
    TFormulData& main = *set.Items(0);
    {
        // This form is owned by the test and not by the set, so leaving the block destroys it
        // while the main form still lists it.
        auto sub = std::make_unique<TFormulData>();
        sub->SetAliasSymbol("Z");
        // The two calls add the two directions of the link one at a time. Each returns the index
        // of the new entry, and a null form gives -1 and adds nothing.
        EXPECT_EQ(main.AddSubData(sub.get()), 0);
        EXPECT_EQ(sub->AddMainData(&main), 0);
        EXPECT_EQ(main.AddSubData(nullptr), -1);
        EXPECT_EQ(main.SubDataByAlias("z"), sub.get());
    }
    EXPECT_EQ(main.SubDataCount(), 0);

    // Replacing a link keeps its text and watches the new form only.
    auto first = std::make_unique<TFormulData>();
    auto second = std::make_unique<TFormulData>();
    first->SetAliasSymbol("PIERWSZY");
    main.AddSubData(first.get());
    main.SetSubData(0, second.get());
    // A null form is ignored here, so the link still points to the second form.
    main.SetSubData(0, nullptr);
    EXPECT_EQ(main.GetSubData(0), second.get());
    EXPECT_EQ(main.SubDataAlias(0), "PIERWSZY");
    // The replaced form is no longer tied to this entry, so its end leaves the link in place; only
    // the end of the second form removes it.
    first.reset();
    EXPECT_EQ(main.SubDataCount(), 1);
    second.reset();
    EXPECT_EQ(main.SubDataCount(), 0);

    // Clearing the set frees forms that link to each other.
    Load(set, "[FORM_B]\nalias=Z\nID=2\nMDID=1\n");
    EXPECT_EQ(main.SubDataCount(), 1);
    // The set owns the form behind main, so that reference must not be used after this call.
    set.Clear();
    EXPECT_EQ(set.Count(), 0);
}

}  // namespace
}  // namespace qo::formmodel
