#include "lib/apli_params.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "lib/registry.h"
#include "platform/module_paths.h"
#include "tests/support/temp_registry.h"

namespace qo::lib {
namespace {

namespace fs = std::filesystem;
using platform::Variant;

class ApliParamsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRegistryRuleCacheForTests(); }
    void TearDown() override { ResetRegistryRuleCacheForTests(); }

    static std::unique_ptr<TApliParams> Make() {
        auto p = std::make_unique<TApliParams>();
        p->SetProductName("QoTest");
        return p;
    }
    static std::string Reg(const std::string& key, const std::string& value) {
        TRegistry r;
        if (!r.OpenKeyReadOnly("\\Software\\OrvikSD\\QoTest" + key)) return "<no key>";
        return r.ValueExists(value) ? r.ReadString(value) : "<no value>";
    }

    test::TempRegistry reg_;
};

TEST_F(ApliParamsTest, FirstRunFindsNothingAndSaveWritesTheGeneralValues) {
    auto p = Make();
    p->Load(false);
    EXPECT_TRUE(p->Loaded());
    EXPECT_EQ(p->HistoryCount(), 0);
    EXPECT_FALSE(p->ToIniFile());
    EXPECT_TRUE(p->IniFileInUserAppDataFolder());
    EXPECT_EQ(p->UserIniFileDir(), "");
    EXPECT_EQ(p->IloscObsluzonychPodatnikow(), 0);
    EXPECT_FALSE(TRegistry().KeyExists("\\Software\\OrvikSD\\QoTest")) << "reading creates nothing";
    p->Save(false);
    EXPECT_EQ(Reg("\\Params", "ToIniFile"), "0");
    EXPECT_EQ(Reg("\\Params", "DefUserIniFile"), "1");
    EXPECT_EQ(Reg("\\Params", "LastPath"), platform::HostExecutablePath().string());
    EXPECT_EQ(Reg("\\History", "1"), "<no key>");
    EXPECT_EQ(Reg("\\Sections", "x"), "<no key>");
}

TEST_F(ApliParamsTest, SaveAndReloadThroughTheRegistry) {
    std::string history;
    for (int i = 1; i <= 149; ++i)
        history += "\"" + std::to_string(i) + "\"=\"plik" + std::to_string(i + 1) + ".xml\"\r\n";
    reg_.Load(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\OrvikSD\\QoTest\\History]\r\n" +
        history);
    auto p = Make();
    p->Load(false);
    ASSERT_EQ(p->HistoryCount(), 149);
    p->SetParam("Tryb", Variant(std::int32_t{2}));
    p->SetValues("Okno", "Left", Variant(std::int32_t{10}));
    p->SetValues("Okno\\Sub", "Top", Variant("5"));
    p->SetValues("Okno", "", Variant("ignored"));
    p->SetValuesEx("Okno", "Never", TRegSectionType::st_LocalMachine, Variant("stored"));
    p->AddHistory("plik1.xml");
    EXPECT_EQ(p->HistoryCount(), 150) << "memory keeps every entry";
    p->SetIloscObsluzonychPodatnikow(7);
    p->Save(false);
    EXPECT_EQ(Reg("\\History", "101"), "plik101.xml");
    EXPECT_EQ(Reg("\\History", "102"), "<no value>");
    EXPECT_EQ(Reg("\\Sections", "Okno"), "0");
    EXPECT_EQ(Reg("\\Okno", "Left"), "10");
    EXPECT_EQ(Reg("", "Count1"), "7");

    auto q = Make();
    q->Load(false);
    EXPECT_EQ(q->HistoryCount(), 101);
    EXPECT_EQ(q->GetHistoryItem(0), "plik1.xml");
    EXPECT_EQ(platform::VarToStr(q->GetParam("Tryb")), "2");
    EXPECT_EQ(platform::VarToStr(q->GetValues("Okno", "Left")), "10");
    EXPECT_EQ(platform::VarToStr(q->GetValues("okno\\", "Left")), "10");
    EXPECT_EQ(platform::VarToStr(q->GetValues("Okno\\Sub", "Top")), "5");
    EXPECT_FALSE(q->IsValue("Okno", "Never"));
    EXPECT_EQ(q->GetSectionType("Okno"), TRegSectionType::st_CurrentUser);
    EXPECT_EQ(q->IloscObsluzonychPodatnikow(), 7);
    std::vector<std::string> lines;
    q->ReadSectionValues("Okno", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Left=10"}));

    q->AddHistory("PLIK5.xml");
    EXPECT_EQ(q->GetHistoryItem(0), "PLIK5.xml");
    EXPECT_EQ(q->HistoryCount(), 101) << "moved to the top, not doubled";
}

TEST_F(ApliParamsTest, DeleteSectionTakesTheSectionsBelowOnly) {
    auto p = Make();
    p->SetValues("Okno", "a", Variant("1"));
    p->SetValues("Okno\\Sub", "b", Variant("2"));
    p->SetValues("OknoDrugie", "c", Variant("3"));
    p->Save(false);
    p->DeleteSection("Okno");
    EXPECT_FALSE(p->IsValue("Okno", "a"));
    EXPECT_FALSE(p->IsValue("Okno\\Sub", "b"));
    EXPECT_TRUE(p->IsValue("OknoDrugie", "c"));
    EXPECT_EQ(Reg("\\Okno", "a"), "<no key>");
    p->DeleteKey("OknoDrugie", "c");
    EXPECT_FALSE(p->IsValue("OknoDrugie", "c"));
    EXPECT_EQ(Reg("\\OknoDrugie", "c"), "<no value>");
}

TEST_F(ApliParamsTest, IniFileAlongsideTheRegistry) {
    const fs::path dir = reg_.folder() / "ini";
    reg_.Load(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\OrvikSD\\QoTest\\Params]\r\n"
        "\"ToIniFile\"=\"1\"\r\n\"DefUserIniFile\"=\"0\"\r\n\"DefLocalIniFile\"=\"tak\"\r\n"
        "\"UserIniFileDir\"=\"" +
        dir.string() + "\"\r\n");
    auto p = Make();
    p->Load(false);
    ASSERT_TRUE(p->ToIniFile());
    EXPECT_FALSE(p->IniFileInUserAppDataFolder());
    EXPECT_FALSE(p->IniFileInLocalAppDataFolder()) << "any text but \"1\" is false";
    p->SetValues("Okno", "Left", Variant("3"));
    p->AddHistory("a.xml");
    p->Save(false);
    EXPECT_EQ(Reg("\\History", "1"), "a.xml");
    EXPECT_EQ(Reg("\\Okno", "Left"), "<no key>") << "sections go to the INI file only";
    std::ifstream in(dir / "QoTest.user.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[Okno\\]\r\nLeft=3\r\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("[Sections]\r\nOkno=0\r\n"), std::string::npos);
    EXPECT_NE(text.str().find("[History]\r\n1=a.xml\r\n"), std::string::npos);

    auto q = Make();
    q->Load(false);
    EXPECT_EQ(platform::VarToStr(q->GetValues("Okno", "Left")), "3");
}

// The INI store stays Windows-1250 while the text fits it, and keeps text that does not.
TEST_F(ApliParamsTest, IniFileKeepsTextOutsideWindows1250) {
    struct Case {
        const char* name;
        std::string entry;
        std::string start;  // first bytes of the file
    };
    const Case cases[] = {
        {"Polish only", "Zeznanie łódź.xml", "["},
        {"other scripts", "Año 2024/ПИТ.xml", "\xEF\xBB\xBF["},
    };
    for (const Case& c : cases) {
        const fs::path dir = reg_.folder() / c.name;
        auto p = Make();
        p->SetToIniFile(true);
        p->SetIniFileInUserAppDataFolder(false);
        p->SetUserIniFileDir(dir.string());
        p->AddHistory(c.entry);
        p->Save(true);
        std::ifstream in(dir / "QoTest.user.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().compare(0, c.start.size(), c.start), 0)
            << c.name << ": " << text.str();

        auto q = Make();
        q->SetIniFileInUserAppDataFolder(false);
        q->SetUserIniFileDir(dir.string());
        q->Load(true);
        ASSERT_EQ(q->HistoryCount(), 1) << c.name;
        EXPECT_EQ(q->GetHistoryItem(0), c.entry) << c.name;
    }
}

TEST_F(ApliParamsTest, FreeSavesAndSwallowsAFailure) {
    auto p = Make();
    p->SetAutoSave(true);
    p->SetParam("x", Variant("1"));
    p.reset();
    EXPECT_EQ(Reg("\\Params", "x"), "1");

    auto broken = Make();
    broken->SetAutoSave(true);
    broken->SetToIniFile(true);
    broken->SetIniFileInUserAppDataFolder(false);
    std::ofstream(reg_.folder() / "file") << "x";
    broken->SetUserIniFileDir((reg_.folder() / "file" / "sub").string());
    EXPECT_NO_THROW(broken.reset());
}

}  // namespace
}  // namespace qo::lib
