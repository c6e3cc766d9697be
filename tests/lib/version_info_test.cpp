#include "lib/version_info.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

namespace fs = std::filesystem;

TEST(VersionInfo, ReadsFixtureLibrary) {
    auto info = GetVersionInfo(QO_VERSION_FIXTURE);
    ASSERT_TRUE(info->GetValid());
    EXPECT_EQ(info->GetTranslationString(), "041504E2");
    EXPECT_EQ(info->GetVersionLanguage(), vlPolish);
    EXPECT_EQ(info->GetVersionCharSet(), vcsEasternEuropean);
    EXPECT_EQ(info->GetProductName(), "Biblioteka próbna");
    EXPECT_EQ(info->GetComments(), "Zażółć gęślą jaźń");
    EXPECT_EQ(info->GetFileVersion(), "1.2.0.0") << "no FileVersion text: the fixed version";
    EXPECT_EQ(info->GetProductVersion(), "1.2.3.4");
    EXPECT_EQ(info->GetVersionNum(), 0x00010002u);
    EXPECT_EQ(info->GetFileLongVersion().All(), 0x0001000200000000ull);
    ASSERT_NE(info->GetFixedFileInfo(), nullptr);
    EXPECT_EQ(info->GetFixedFileInfo()->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info->GetLegalCopyright(), "");
    EXPECT_GT(info->GetVerFileDate(), 0);
}

TEST(VersionInfo, UnlistedLanguageAndCodePage) {
    auto info = GetVersionInfo(QO_VERSION_FIXTURE_OTHER);
    ASSERT_TRUE(info->GetValid());
    EXPECT_EQ(info->GetTranslationString(), "043604E9");
    EXPECT_EQ(info->GetVersionLanguage(), vlUnknown);
    EXPECT_EQ(info->GetVersionCharSet(), vcsUnknown);
    EXPECT_EQ(info->GetFileVersion(), "2.0 beta");
    EXPECT_EQ(info->GetProductVersion(), "2.0.0.7");
}

TEST(VersionInfo, EmptyNameInsideALibraryMeansThatLibrary) {
    void* handle = dlopen(QO_VERSION_FIXTURE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Fn = const char* (*)();
    auto fn = reinterpret_cast<Fn>(dlsym(handle, "qo_fixture_own_product_name"));
    ASSERT_NE(fn, nullptr);
    EXPECT_STREQ(fn(), "Biblioteka próbna");
    dlclose(handle);
}

#ifdef QO_LIBRARY_FILE
TEST(VersionInfo, ReadsOurOwnLibrary) {
    auto info = GetVersionInfo(QO_LIBRARY_FILE);
    ASSERT_TRUE(info->GetValid());
    EXPECT_EQ(info->GetTranslationString(), "041504E2");
    EXPECT_EQ(info->GetProductName(), "QendroOrvikLib");
}
#endif

TEST(VersionInfo, FilesWithoutABlockGiveAnInvalidObject) {
    const fs::path dir = fs::temp_directory_path() / ("qo-ver-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ifstream in(QO_VERSION_FIXTURE, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string image = buffer.str();
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "not an ELF file"},
        {"truncated", image.substr(0, image.size() / 2)},
        {"header only", image.substr(0, 64)},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        auto info = GetVersionInfo(file.string());
        EXPECT_FALSE(info->GetValid()) << c.name;
        EXPECT_EQ(info->GetProductName(), "") << c.name;
        EXPECT_EQ(info->GetVersionNum(), 0u) << c.name;
        EXPECT_EQ(info->GetFixedFileInfo(), nullptr) << c.name;
        EXPECT_FALSE(info->GetTranslation()) << c.name;
    }
    auto missing = GetVersionInfo((dir / "missing").string());
    EXPECT_FALSE(missing->GetValid());
    EXPECT_EQ(missing->GetVerFileDate(), 0);
    auto program = GetVersionInfo("/proc/self/exe");
    EXPECT_FALSE(program->GetValid()) << "the test program has no block";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qo::lib
