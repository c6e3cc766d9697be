#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "lib/hta_file.h"
#include "lib/resource_man.h"
#include "platform/resource_table.h"

namespace qo::library {
namespace {

struct CloseModule {
    void operator()(void* handle) const { dlclose(handle); }
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SharedLibraryTest, EmbeddedSchemaArchiveGivesBackItsSources) {
    const std::unique_ptr<void, CloseModule> module(
        dlopen(QO_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(module) << dlerror();
    EXPECT_NE(dlsym(module.get(), QO_RESOURCE_TABLE_SYMBOL), nullptr);
    EXPECT_EQ(dlsym(module.get(),
                    "_ZN2qo3lib12ResourceNameESt17basic_string_viewIcSt11char_"
                    "traitsIcEENS0_15TResourceNamingE"),
              nullptr)
        << "internal functions stay hidden";

    std::stringstream archive;
    ASSERT_TRUE(lib::LoadRCDataToStream("xsdFiles.hta", archive, module.get()));
    lib::tHTAFile hta;
    hta.LoadFromStream(&archive);

    const std::filesystem::path sources = std::filesystem::path(QO_RESOURCES_DIR) / "xsdFiles";
    int count = 0;
    for (const auto& file : std::filesystem::directory_iterator(sources)) {
        const std::string name = file.path().filename().string();
        std::ostringstream entry;
        hta.CopyToStream(&entry, name);
        EXPECT_EQ(entry.str(), ReadFile(file.path())) << name;
        ++count;
    }
    EXPECT_EQ(hta.HTAList->Count(), count);
    EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace qo::library
