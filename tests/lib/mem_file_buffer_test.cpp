#include "lib/mem_file_buffer.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

TEST(MemFileBuffer, UseCountsAndContent) {
    TMemFileBuffer files;
    EXPECT_EQ(files.Add("", std::string_view("x")), -1);
    EXPECT_EQ(files.Add("b.xsd", std::string_view("<b/>")), 0);
    EXPECT_EQ(files.Add("a.xsd", std::string_view("<a/>")), 0);  // kept in name order
    EXPECT_EQ(files.Add("B.XSD", std::string_view("<other/>")), 1);
    ASSERT_NE(files.FileByName("b.xsd"), nullptr);
    EXPECT_EQ(*files.FileByName("b.xsd"), "<b/>");  // a second add keeps the content
    EXPECT_EQ(files.GetRec(1).use, 2);

    files.DeleteFile("b.xsd");
    ASSERT_NE(files.FileByName("B.xsd"), nullptr);
    files.DeleteFile("b.xsd");
    EXPECT_EQ(files.FileByName("b.xsd"), nullptr);
    EXPECT_EQ(files.Count(), 1);
    files.DeleteFile("missing");
    EXPECT_EQ(files.Count(), 1);

    EXPECT_EQ(files.Add("pusty", std::nullopt), 1);
    EXPECT_EQ(files.FileByName("pusty"), nullptr);
    EXPECT_EQ(files.IndexOf("PUSTY"), 1);
    files.SetRec(1, TRMemFileBuffer{3, "inna", std::string("z")});
    EXPECT_EQ(files.GetRec(1).FileName, "pusty");
    EXPECT_EQ(*files.FileByName("pusty"), "z");
    EXPECT_THROW(files.GetRec(2), std::out_of_range);
    files.Clear();
    EXPECT_EQ(files.Count(), 0);
}

TEST(MemFileBuffer, ProcessWideStore) {
    StoreMemFile("Schemat.xsd", std::string_view("<xs:schema/>"));
    ASSERT_NE(GetMemFile("schemat.XSD"), nullptr);
    EXPECT_EQ(*GetMemFile("schemat.XSD"), "<xs:schema/>");
    DeleteMemFile("SCHEMAT.xsd");
    EXPECT_EQ(GetMemFile("Schemat.xsd"), nullptr);
}

}  // namespace
}  // namespace qo::lib
