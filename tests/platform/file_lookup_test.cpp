#include "platform/file_lookup.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

namespace fs = std::filesystem;

class FileLookup : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qo_lookup_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        folder_ = root_ / "folder";
        fs::create_directories(folder_ / "DigX");
        for (const char* name : {"Deklaracja.XML", "Zażółć.txt", "exact.txt", "EXACT.txt"})
            std::ofstream(folder_ / name) << "x";
        std::ofstream(root_ / "outside.txt") << "x";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    fs::path folder_;
};

TEST_F(FileLookup, FindsFilesIgnoringCaseInsideTheFolderOnly) {
    struct Case {
        const char* name;
        const char* found;  // nullptr: not found
    };
    const Case cases[] = {
        {"deklaracja.xml", "Deklaracja.XML"},
        {"DEKLARACJA.XML", "Deklaracja.XML"},
        {"ZAŻÓŁĆ.TXT", "Zażółć.txt"},
        {"EXACT.txt", "EXACT.txt"},  // the exact spelling wins
        {"exact.txt", "exact.txt"},
        {"missing.xml", nullptr},
        {"DigX", nullptr},  // a folder is no file
        {"../outside.txt", nullptr},
        {"..", nullptr},
        {".", nullptr},
        {"", nullptr},
        {"DigX/../Deklaracja.XML", nullptr},
        {"..\\outside.txt", nullptr},
    };
    for (const Case& c : cases) {
        const auto found = FindFileInFolder(folder_, c.name);
        if (c.found == nullptr) {
            EXPECT_FALSE(found.has_value()) << c.name;
        } else {
            ASSERT_TRUE(found.has_value()) << c.name;
            EXPECT_EQ(*found, folder_ / c.found) << c.name;
        }
    }
    EXPECT_FALSE(FindFileInFolder(root_ / "absent", "x.txt").has_value());
}

TEST_F(FileLookup, FindsFolders) {
    ASSERT_TRUE(FindFolderInFolder(folder_, "digx").has_value());
    EXPECT_EQ(*FindFolderInFolder(folder_, "DIGX"), folder_ / "DigX");
    EXPECT_FALSE(FindFolderInFolder(folder_, "Deklaracja.XML").has_value());
    EXPECT_FALSE(FindFolderInFolder(folder_, "..").has_value());
}

}  // namespace
}  // namespace qo::platform
