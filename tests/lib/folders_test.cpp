#include "lib/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/module_paths.h"

namespace qo::lib {
namespace {

namespace fs = std::filesystem;

TEST(Folders, PathDelimiterAndInvalidCharacters) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {{"", ""}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"a", "a/"}};
    for (const Case& c : cases) {
        EXPECT_EQ(AddPathDelimiter(c.path), c.expected) << c.path;
        EXPECT_EQ(IncludePathDelimiter(c.path), c.expected) << c.path;
    }
    EXPECT_EQ(ReplaceInvalidFileNameChars("PIT-37 \"2024\": a/b\\c*?<>|\t.xml"),
              "PIT-37 _2024__ a_b_c______.xml");
    EXPECT_EQ(ReplaceInvalidFileNameChars("Zażółć.txt"), "Zażółć.txt");
}

TEST(Folders, ProgramFolder) {
    EXPECT_EQ(GetAppDir(), platform::HostExecutablePath().parent_path().string() + "/");
    EXPECT_EQ(GetApplicationDir(), GetAppDir());
}

TEST(Folders, TempFolderIsPrivate) {
    const std::string dir = GetTempDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    struct stat st;
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << dir;
    // Made again when removed.
    fs::remove_all(dir);
    EXPECT_EQ(GetTempDir(), dir);
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST(Folders, ExpandEnvFolder) {
    ::setenv("QO_TEST_FOLDER", "/srv/dane", 1);
    EXPECT_EQ(ExpandEnvFolder("qo_test_folder", "/domyslny"), "/srv/dane/");
    ::unsetenv("QO_TEST_FOLDER");
    EXPECT_EQ(ExpandEnvFolder("qo_test_folder", "/domyslny"), "/domyslny/");
    ::setenv("QO_TEST_FOLDER", "", 1);
    EXPECT_EQ(ExpandEnvFolder("QO_TEST_FOLDER", "/domyslny/"), "/domyslny/");
    ::unsetenv("QO_TEST_FOLDER");
}

TEST(Folders, DataFolders) {
    const std::string appData = GetAppDataDir();
    ASSERT_FALSE(appData.empty());
    EXPECT_EQ(appData.back(), '/');
    EXPECT_EQ(GetCommonAppDataDir(), "/etc/");
}

}  // namespace
}  // namespace qo::lib
