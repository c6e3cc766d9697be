#include "lib/resource_man.h"

#include <dlfcn.h>

#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/abort.h"

namespace qo::lib {
namespace {

struct CloseModule {
    void operator()(void* handle) const { dlclose(handle); }
};
using ModulePtr = std::unique_ptr<void, CloseModule>;

ModulePtr LoadFixtureModule() {
    return ModulePtr(dlopen(QO_RESOURCE_FIXTURE_MODULE, RTLD_NOW | RTLD_LOCAL));
}

TEST(ResourceManTest, NamingRules) {
    struct Case {
        const char* fileName;
        TResourceNaming naming;
        const char* resource;
    };
    const Case cases[] = {
        {"xsdFiles.hta", TResourceNaming::FirstDot, "xsdFiles_hta"},
        {"a.b.xsl", TResourceNaming::FirstDot, "a_b.xsl"},
        {"TESTXML", TResourceNaming::FirstDot, "TESTXML"},
        {"PIT-37(1).v2.DIGX", TResourceNaming::EveryDot, "PIT-37(1)_v2_DIGX"},
        {"PIT-37_v1-0E.xsl", TResourceNaming::EveryDotAndDash, "PIT_37_v1_0E_xsl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResourceName(c.fileName, c.naming), c.resource) << c.fileName;
}

TEST(ResourceManTest, OwnModuleCarriesTheSchemaArchive) {
    EXPECT_NE(GetRCDataNames().find("XSDFILES_HTA\r\n"), std::string::npos);
    EXPECT_TRUE(RCDataExists("xsdFiles.hta"));
    std::ostringstream out;
    EXPECT_TRUE(LoadRCDataToStream("XSDFILES.HTA", out));
    EXPECT_EQ(out.str().substr(0, 5), "HTA01");
}

TEST(ResourceManTest, ResourcesOfAnotherModule) {
    const ModulePtr module = LoadFixtureModule();
    ASSERT_TRUE(module) << dlerror();
    EXPECT_EQ(GetRCDataNames(module.get()),
              "PACKED_BIN\r\nBROKEN_BIN\r\nEMPTY_DAT\r\nPLAIN_TXT\r\nPIT_37_V1_0E_XSL\r\n");
    EXPECT_FALSE(RCDataExists("xsdFiles.hta", module.get())) << "each module has its own table";

    const std::string packedText = "Zażółć gęślą jaźń\r\n";
    struct Case {
        const char* name;
        TResourceNaming naming;
        bool stored;           // LoadRCDataToStream's result
        std::string rcdata;    // its output (a prefix)
        bool unpacked;         // LoadResourceToStream's result
        std::string resource;  // its output
    };
    const Case cases[] = {
        {"packed.bin", TResourceNaming::FirstDot, true, "ziP\x01", true, packedText},
        {"Plain.TXT", TResourceNaming::FirstDot, true, "zwykly tekst\r\n", true,
         "zwykly tekst\r\n"},
        {"PIT-37_v1-0E.xsl", TResourceNaming::EveryDotAndDash, true, "<xsl:", true,
         "<xsl:stylesheet/>\n"},
        {"empty.dat", TResourceNaming::FirstDot, false, "", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(RCDataExists(c.name, module.get(), c.naming)) << c.name;
        std::ostringstream rcdata, resource;
        EXPECT_EQ(LoadRCDataToStream(c.name, rcdata, module.get(), c.naming), c.stored) << c.name;
        EXPECT_EQ(rcdata.str().substr(0, c.rcdata.size()), c.rcdata) << c.name;
        EXPECT_EQ(LoadResourceToStream(c.name, resource, module.get(), c.naming), c.unpacked)
            << c.name;
        EXPECT_EQ(resource.str(), c.resource) << c.name;
    }
}

TEST(ResourceManTest, MissingAndDamagedResources) {
    const ModulePtr module = LoadFixtureModule();
    ASSERT_TRUE(module) << dlerror();
    std::ostringstream out;
    EXPECT_FALSE(RCDataExists("brak.txt", module.get()));
    EXPECT_FALSE(LoadRCDataToStream("brak.txt", out, module.get()));
    EXPECT_THROW(LoadResourceToStream("brak.txt", out, module.get()), platform::EAbort);
    EXPECT_THROW(LoadResourceToStream("broken.bin", out, module.get()), std::runtime_error);
    EXPECT_TRUE(LoadRCDataToStream("broken.bin", out, module.get())) << "stored form is readable";
}

}  // namespace
}  // namespace qo::lib
