#include "lib/packed_string.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

TEST(PackedString, KnownBytes) {
    struct Case {
        const char* text;
        const char* hex;
        const char* base64;
    };
    const Case cases[] = {
        {"A", "78DA7364000000840042", "eNpzZAAAAIQAQg=="},
        {"Zażółć gęślą jaźń",
         "78DA8B624864A861FCCCE0C4C8CEA8C090CE20C918CD98C3C00A64670165AA185D18016AD20591",
         "eNqLYkhkqGH8zODEyM6owJDOIMkYzZjDwApkZwFlqhhdGAFq0gWR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackString(c.text, true), c.hex) << c.text;
        EXPECT_EQ(PackString(c.text, false), c.base64) << c.text;
        EXPECT_EQ(UnpackString(c.hex, true), c.text) << c.text;
        EXPECT_EQ(UnpackString(c.base64, false), c.text) << c.text;
    }
}

TEST(PackedString, RoundTripsInBothForms) {
    const std::string long_text(5000, 'x');
    const char* texts[] = {"proxy.example.pl:8080", "użytkownik\r\nhasło\t\"cytat\"", "😀 €",
                           long_text.c_str()};
    for (const char* text : texts) {
        for (const bool hex : {true, false}) {
            const std::string packed = PackString(text, hex);
            EXPECT_EQ(packed.find_first_of("\r\n"), std::string::npos);
            EXPECT_EQ(UnpackString(packed, hex), text) << text << (hex ? " hex" : " base64");
        }
    }
    EXPECT_EQ(PackString("", true), "");
    EXPECT_EQ(PackString("", false), "");
    EXPECT_EQ(UnpackString("", true), "");
    EXPECT_EQ(UnpackString("", false), "");
    // Lower-case digits are read too.
    EXPECT_EQ(UnpackString("78da7364000000840042", true), "A");
}

TEST(PackedString, BrokenInput) {
    struct Case {
        const char* name;
        const char* packed;
        bool hex;
        const char* message;  // nullptr: any error
    };
    const Case cases[] = {
        {"not hexadecimal", "78DA73640G00", true, "HexToBin Error"},
        {"hexadecimal but not zlib", "0102030405", true, nullptr},
        {"truncated stream", "78DA7364", true, nullptr},
        {"Base64 of nothing", "!!!!", false, "Base64: niedozwolony znak na pozycji 1"},
        // Packing writes no line breaks; one in stored text means it was damaged.
        {"Base64 broken into lines", "eNpzZAAA\r\nAIQAQg==", false,
         "Base64: niedozwolony znak na pozycji 9"},
        {"padding inside", "eNpz=ZAAAAIQAQg==", false, "Base64: niedozwolony znak na pozycji 5"},
        {"blank at the end", "eNpzZAAAAIQAQg== ", false, "Base64: niedozwolony znak na pozycji 15"},
    };
    for (const Case& c : cases) {
        try {
            UnpackString(c.packed, c.hex);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EPackedStringError& e) {
            if (c.message != nullptr) {
                EXPECT_STREQ(e.what(), c.message) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace qo::lib
