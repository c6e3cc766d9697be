/*
 * Checks the builder's three containers keyed by name: definitions, exported values and named text
 * lists. All three find a key whatever its letter case. They differ in how they treat a repeated
 * key: a definition keeps its first text, while an exported value is replaced.
 */
#include "formmodel/builder/builder_lists.h"

#include <gtest/gtest.h>

namespace qo::formmodel {
namespace {

using platform::Variant;

// Adding the same identifier in another case leaves "first" in place. Case folding covers Polish
// letters, and only the whole identifier matches, so PIT11 does not find PIT11_29.
TEST(BuilderLists, DefinitionsByIdentifier) {
    TDigXList list;
    list.AddDigX("PIT11_29", "first");
    list.AddDigX("pit11_29", "second");
    list.AddDigX("Ąb", "polish");
    EXPECT_EQ(*list.DIGXByID("Pit11_29"), "first");
    EXPECT_EQ(*list.DIGXByID("ąB"), "polish");
    EXPECT_EQ(list.DIGXByID("PIT11"), nullptr);
    EXPECT_TRUE(list.DigXExists("PIT11_29"));
    list.Clear();
    EXPECT_FALSE(list.DigXExists("PIT11_29"));
}

// An empty text, a null or an unset value removes the key, and Add then returns -1. The steps
// build on each other: kwotapop goes in at 0 before NIP, so "nip" is then updated at 1, and the
// two removals bring the count from 2 to 0.
TEST(BuilderLists, ExportedValues) {
    TVariantList list;
    EXPECT_EQ(list.Status(), TVLStatus::svl_NoKey);
    struct Step {
        const char* name;
        Variant value;
        int index;  // result of Add
        int count;
    } steps[] = {
        {"NIP", Variant("123"), 0, 1},    {"kwotapop", Variant(12.5), 0, 2},
        {"nip", Variant("456"), 1, 2},    {"KWOTAPOP", Variant(""), -1, 1},
        {"Brak", Variant::Null(), -1, 1}, {"NIP", Variant(), -1, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(list.Add(s.name, s.value), s.index) << s.name;
        EXPECT_EQ(list.Count(), s.count) << s.name;
    }
    EXPECT_EQ(list.Status(), TVLStatus::svl_NoKey);
    list.Add("Imie", Variant("Anna"));
    Variant v;
    EXPECT_EQ(list.GetVariantByName("IMIE", v), TVLStatus::svl_OK);
    EXPECT_EQ(platform::VarToStr(v), "Anna");
    EXPECT_EQ(list.GetVariantByName("Brak", v), TVLStatus::svl_NoKey);
    // A failed lookup also empties the variable, which still held "Anna".
    EXPECT_TRUE(v.IsEmpty());
    list.SetVariantByName("imie", Variant("Ewa"));
    EXPECT_EQ(platform::VarToStr(list.Variants(0)), "Ewa");
    EXPECT_TRUE(list.IsKey("Imie"));
    list.Clear();
    EXPECT_FALSE(list.IsKey("Imie"));
    EXPECT_EQ(list.Status(), TVLStatus::svl_NoKey);
}

// Asking for an unknown name gives an empty list rather than a failure. The result refers to the
// kept list, so a line added through it is there on the next call.
TEST(BuilderLists, ListsByName) {
    TListaList lists;
    lists.GetLista("TKodKraju").Add("POLSKA=PL");
    EXPECT_EQ(lists.GetLista("tkodkraju").Text(), "POLSKA=PL\r\n");
    EXPECT_TRUE(lists.GetLista("TKodKrajuTree").Empty());
}

}  // namespace
}  // namespace qo::formmodel
