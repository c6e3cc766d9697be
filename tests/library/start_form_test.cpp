#include "library/start_form.h"

#include <gtest/gtest.h>

#include "library/qendro_orvik_lib.h"
#include "platform/codepage.h"

namespace qo::library {
namespace {

TEST(StartFormTest, CompressedAndPlainLogsRoundTrip) {
    const std::string texts[] = {"", "\"idRef=A,statusTx=Zażółć gęślą jaźń\"",
                                 std::string(5000, 'x') + "ą"};
    for (const std::string& text : texts) {
        const std::string hex = ZipHexEncode(text);
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(ZipHexDecode(hex), text) << text.substr(0, 20);
        std::string lower = hex;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(ZipHexDecode(lower), text) << "lower-case digits";
    }
    // zlib stream of the bytes "\xB9\xE6" without a signature: Windows-1250 "ąć".
    EXPECT_EQ(ZipHexDecode("78DADBF90C00025A01A0"), "ąć");
}

TEST(StartFormTest, StoringSwitchesCompressionOnRequest) {
    TQendrul3_Form holder(false);
    holder.dataFile = std::make_unique<lib::TFastMemIniFile>("");
    lib::TFastMemIniFile& f = *holder.dataFile;
    const std::string log = "\"idRef=A,XML=<a>\nb</a>\",\"idRef=B\"";

    holder.SaveData("1", "F1", log, "200,test", "A,B");
    EXPECT_EQ(f.ReadString("F1", "zip", ""), "1") << "a new section is compressed";
    EXPECT_NE(f.ReadString("F1", "Data", ""), log);
    std::string back;
    holder.LoadData("F1", back);
    EXPECT_EQ(back, log);

    f.WriteBool("F1", "nozip", true);
    holder.SaveData("1", "F1", log, "200,test", "A,B");
    EXPECT_EQ(f.ReadString("F1", "zip", ""), "0");
    EXPECT_FALSE(f.ValueExists("F1", "nozip"));
    EXPECT_EQ(f.ReadString("F1", "Data", ""), "\"idRef=A,XML=<a>&#10;b</a>\",\"idRef=B\"")
        << "a plain log keeps to one line";
    EXPECT_EQ(f.ReadString("F1", "States", ""), "200,test");
    EXPECT_EQ(f.ReadString("F1", "IdRefs", ""), "A,B");

    f.WriteString("F2", "Data", "host text");
    holder.LoadData("F2", back);
    EXPECT_EQ(back, "host text") << "no zip entry reads as plain";
}

TEST(StartFormTest, DefinitionsAreReadAsTheTextTheyWereGivenAs) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"windows-1250", "<?xml version=\"1.0\" encoding=\"windows-1250\"?><D>ą</D>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D>ą</D>"},
        {"single quotes", "<?xml version='1.0' encoding='ISO-8859-2'?><D/>",
         "<?xml version='1.0' encoding='UTF-8'?><D/>"},
        {"no declaration", "<D encoding=\"x\"/>", "<D encoding=\"x\"/>"},
        {"signature dropped", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><D/>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D/>"},
    };
    for (const Case& c : cases) EXPECT_EQ(DefinitionAsUtf8(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace qo::library
