#include "platform/reg_file.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// A hive held by another writer, or left with the journal of a writer that crashed: the
// export either fails or shows the data as last committed, never an empty key.
TEST(RegFile, ExportSeesTheCommittedDataOrFails) {
    test::TempRegistry reg;
    std::filesystem::create_directories(reg.user());
    {
        auto user = HiveDatabase::Open(reg.user(), HiveDatabase::OpenMode::Create);
        ASSERT_EQ(ImportRegFile(std::string(kHeader) + "[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"1\"\r\n",
                                user.get(), nullptr)
                      .line,
                  0);
    }
    const std::string committed =
        std::string(kHeader) + "[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"1\"\r\n\r\n";
    const std::string file = HiveDatabase::FileIn(reg.user()).string();

    HiveDatabase::SetBusyTimeoutMs(100);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        auto busy = HiveDatabase::Open(reg.user(), HiveDatabase::OpenMode::ReadOnly);
        ASSERT_TRUE(busy);
        EXPECT_THROW(WriteRegFile(*busy, "HKEY_CURRENT_USER", "K"), std::runtime_error);
    }
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    HiveDatabase::SetBusyTimeoutMs(10000);

    // A writer that dies in the middle of a transaction large enough to reach the file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto hive = HiveDatabase::Open(reg.user(), HiveDatabase::OpenMode::ReadWrite);
        HiveDatabase::Transaction tx(*hive, true);
        const auto key = hive->FindPath(HiveDatabase::kRoot, "K");
        const std::vector<std::uint8_t> big(100000, 7);
        for (int i = 0; hive && key && i < 60; ++i)
            hive->SetValue(*key, "big" + std::to_string(i), REG_BINARY, big.data(), big.size());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::path journal = file;
    journal += "-journal";
    ASSERT_TRUE(std::filesystem::exists(journal)) << "the fixture needs a journal left behind";
    auto reader = HiveDatabase::Open(reg.user(), HiveDatabase::OpenMode::ReadOnly);
    ASSERT_TRUE(reader);
    EXPECT_EQ(WriteRegFile(*reader, "HKEY_CURRENT_USER", "K"), committed);
}

}  // namespace
}  // namespace qo::platform
