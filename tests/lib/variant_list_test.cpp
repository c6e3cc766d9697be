#include "lib/variant_list.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

using platform::Variant;

TEST(VariantList, NamedValuesInNameOrder) {
    TVariantList list;
    EXPECT_EQ(list.Add("Zeta", Variant(1)), 0);
    EXPECT_EQ(list.Add("Ąlfa", Variant("b")), 0);
    EXPECT_EQ(list.Add("alfa", Variant("a")), 0);  // a before ą
    EXPECT_EQ(list.Add("ALFA", Variant(7)), 0);    // a known name only changes its value
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Names(0), "alfa");
    EXPECT_EQ(list.Names(1), "Ąlfa");
    EXPECT_EQ(list.Names(2), "Zeta");
    EXPECT_EQ(list.GetVariantByName("Alfa").ToInt64(), 7);
    EXPECT_EQ(list.Status(), TVLStatus::svl_OK);

    EXPECT_TRUE(list.GetVariantByName("brak").IsEmpty());
    EXPECT_EQ(list.Status(), TVLStatus::svl_NoKey);
    EXPECT_FALSE(list.IsKey("brak"));
    EXPECT_EQ(list.Status(), TVLStatus::svl_NoKey);
    EXPECT_TRUE(list.IsKey("ZETA"));
    EXPECT_EQ(list.Status(), TVLStatus::svl_OK);

    list.SetVariantByName("nowy", Variant::Null());
    EXPECT_TRUE(list.IsKey("Nowy"));
    EXPECT_TRUE(TVariantList::IsNull(list.GetVariantByName("nowy")));
    EXPECT_TRUE(TVariantList::IsNull(Variant()));
    EXPECT_FALSE(TVariantList::IsNull(Variant(0)));

    list.SetVariants(0, Variant("x"));
    EXPECT_EQ(list.GetVariants(0).ToString(), "x");
    EXPECT_THROW(list.GetVariants(9), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace qo::lib
