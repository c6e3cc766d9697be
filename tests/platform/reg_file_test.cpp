#include "platform/reg_file.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/registry_strings.h"
#include "platform/registry_types.h"
#include "tests/support/temp_registry.h"

namespace qo::platform {
namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

TEST(RegFile, RejectsWhatItCannotRead) {
    struct Case {
        const char* name;
        std::string text;
        int line;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\A]\r\n", 1},
        {"unknown root", std::string(kHeader) + "[HKEY_USERS\\A]\r\n", 3},
        {"value outside a key", std::string(kHeader) + "\"a\"=\"b\"\r\n", 3},
        {"unclosed string", std::string(kHeader) + "[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"b\r\n", 4},
        {"long dword", std::string(kHeader) + "[HKEY_CURRENT_USER\\A]\r\n\"a\"=dword:123456789\r\n",
         4},
        {"odd hex", std::string(kHeader) + "[HKEY_CURRENT_USER\\A]\r\n\"a\"=hex:0\r\n", 4},
    };
    test::TempRegistry reg;
    std::filesystem::create_directories(reg.user());
    auto user = HiveDatabase::Open(reg.user(), HiveDatabase::OpenMode::Create);
    for (const auto& c : cases) {
        EXPECT_EQ(ImportRegFile(c.text, user.get(), nullptr).line, c.line) << c.name;
    }
}

TEST(RegFile, ImportsAndExportsTheSameValues) {
    test::TempRegistry reg;
    std::filesystem::create_directories(reg.user());
    auto user = HiveDatabase::Open(reg.user(), HiveDatabase::OpenMode::Create);
    const std::string text = std::string(kHeader) +
                             "[HKEY_CURRENT_USER\\Software\\X]\r\n"
                             "@=\"domyślna\"\r\n"
                             "\"Ścieżka\"=\"C:\\\\Program Files\\\\\\\"Q\\\"\"\r\n"
                             "\"Port\"=dword:000001bb\r\n"
                             "\"Bin\"=hex:01,02,\\\r\n  ff\r\n"
                             "\"Exp\"=hex(2):25,00,00,00\r\n"
                             "\"Gone\"=\"x\"\r\n"
                             "\"Gone\"=-\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\X\\Sub]\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Y]\r\n"
                             "[-HKEY_CURRENT_USER\\Software\\Y]\r\n";
    ASSERT_EQ(ImportRegFile(text, user.get(), nullptr).line, 0);
    EXPECT_EQ(WriteRegFile(*user, "HKEY_CURRENT_USER", "Software\\X"),
              std::string(kHeader) +
                  "[HKEY_CURRENT_USER\\Software\\X]\r\n"
                  "@=\"domyślna\"\r\n"
                  "\"Ścieżka\"=\"C:\\\\Program Files\\\\\\\"Q\\\"\"\r\n"
                  "\"Port\"=dword:000001bb\r\n"
                  "\"Bin\"=hex:01,02,ff\r\n"
                  "\"Exp\"=hex(2):25,00,00,00\r\n\r\n"
                  "[HKEY_CURRENT_USER\\Software\\X\\Sub]\r\n\r\n");
    HiveDatabase::Transaction tx(*user, false);
    EXPECT_FALSE(user->FindPath(HiveDatabase::kRoot, "Software\\Y"));
    auto port = user->FindValue(*user->FindPath(HiveDatabase::kRoot, "Software\\X"), "port");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->type, REG_DWORD);
    EXPECT_EQ(port->data, (std::vector<std::uint8_t>{0xbb, 0x01, 0, 0}));
}

TEST(RegFile, ReadsUtf16Files) {
    test::TempRegistry reg;
    std::filesystem::create_directories(reg.user());
    auto user = HiveDatabase::Open(reg.user(), HiveDatabase::OpenMode::Create);
    const std::string utf8 = std::string(kHeader) + "[HKEY_CURRENT_USER\\Z]\r\n\"ą\"=\"ż\"\r\n";
    const auto wide = RegSzBytes(utf8);
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() - 2);
    ASSERT_EQ(ImportRegFile(bytes, user.get(), nullptr).line, 0);
    HiveDatabase::Transaction tx(*user, false);
    auto v = user->FindValue(*user->FindPath(HiveDatabase::kRoot, "Z"), "Ą");
    ASSERT_TRUE(v);
    EXPECT_EQ(RegSzText(v->data), "ż");
}

// The same name and value as the UTF-16 file, in the two 8-bit forms: REGEDIT4 is Windows-1250
// (ą is B9, ż is BF), REGEDIT5 without a BOM is UTF-8.
TEST(RegFile, ReadsEachEightBitFormInItsEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"REGEDIT4 in Windows-1250",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Z]\r\n\"\xB9\"=\"\xBF\"\r\n"},
        {"REGEDIT5 in UTF-8", std::string(kHeader) + "[HKEY_CURRENT_USER\\Z]\r\n\"ą\"=\"ż\"\r\n"},
    };
    for (const Case& c : cases) {
        test::TempRegistry reg;
        std::filesystem::create_directories(reg.user());
        auto user = HiveDatabase::Open(reg.user(), HiveDatabase::OpenMode::Create);
        ASSERT_EQ(ImportRegFile(c.bytes, user.get(), nullptr).line, 0) << c.name;
        HiveDatabase::Transaction tx(*user, false);
        auto v = user->FindValue(*user->FindPath(HiveDatabase::kRoot, "Z"), "Ą");
        ASSERT_TRUE(v) << c.name;
        EXPECT_EQ(RegSzText(v->data), "ż") << c.name;
    }
}

}  // namespace
}  // namespace qo::platform
