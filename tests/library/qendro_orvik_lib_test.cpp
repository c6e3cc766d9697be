// Creating declarations through the host exports, without the send window's part in it.
#include "library/qendro_orvik_lib.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/QendroOrvikLib.h"
#include "lib/registry.h"
#include "library/bstr.h"
#include "library/current_dir.h"
#include "platform/codepage.h"
#include "platform/registry_store.h"
#include "platform/ui/headless.h"
#include "tests/support/temp_registry.h"

namespace qo::library {
namespace {

const std::filesystem::path kSample = std::filesystem::path(QO_SOURCE_DIR) / "tools/qohost/sample";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Arg {
    explicit Arg(const std::string& text) : b(Utf8ToBstr(text)) {}
    ~Arg() { qo_SysFreeString(b); }
    QO_BSTR b;
};

std::string Take(QO_BSTR& b) {
    std::string text = BstrToUtf8(b);
    qo_SysFreeString(b);
    b = nullptr;
    return text;
}

// The bundled sample loaded through the exports, run from its own folder.
class CreateThroughExportsTest : public ::testing::Test {
protected:
    CreateThroughExportsTest() {
        ui.SetFailureReporter([this](const std::string& m) { failures.push_back(m); });
        SetCurrentDir(kSample.string());
        Arg name("ZZ1.DIGX"), digx(ReadFile(kSample / "ZZ1.DIGX"));
        Arg data(platform::Cp1250ToUtf8(ReadFile(kSample / "forms.ini")));
        EXPECT_EQ(AddDigX(name.b, digx.b), QO_TRUE);
        EXPECT_EQ(AddData(data.b), QO_TRUE);
    }
    ~CreateThroughExportsTest() override {
        platform::RegistryStore::Instance().SetOpenObserver(nullptr);
        Clear();
    }
    std::string Create(const std::string& id, QO_WordBool& ok) {
        Arg form(id);
        QO_BSTR xml = nullptr, raport = nullptr;
        ok = CreateXML(form.b, &xml, &raport, QO_FALSE);
        Take(raport);
        return Take(xml);
    }

    const CurrentDirGuard keep;
    test::TempRegistry registry;
    platform::ui::HeadlessBackend ui;
    std::vector<std::string> failures;
};

TEST_F(CreateThroughExportsTest, OnlyCreatingReadsNoEngineSetting) {
    // An engine folder is set: a run that binds an engine would read it.
    lib::TRegistry reg;
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    reg.OpenKey("\\Software\\OrvikSD\\eNorbaPost", true);
    reg.WriteString("Path", kSample.string());
    reg.CloseKey();
    std::vector<std::string> opened;
    platform::RegistryStore::Instance().SetOpenObserver(
        [&](std::string_view key) { opened.emplace_back(key); });
    QO_WordBool ok = QO_FALSE;
    const std::string xml = Create("2001", ok);
    platform::RegistryStore::Instance().SetOpenObserver(nullptr);
    EXPECT_EQ(ok, QO_TRUE);
    EXPECT_NE(xml.find("<P_1>"), std::string::npos) << xml;
    for (const std::string& key : opened) EXPECT_EQ(key.find("eNorbaPost"), std::string::npos);
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(CreateThroughExportsTest, EveryMainFormGivesTheDeclarationOfItsOwnIdentifier) {
    QO_WordBool one = QO_FALSE, all = QO_FALSE;
    const std::string single = Create("2001", one);
    const std::string several = Create("", all);
    ASSERT_EQ(one, QO_TRUE);
    ASSERT_EQ(all, QO_TRUE);
    EXPECT_NE(single.find("<P_1>Zażółć gęślą jaźń</P_1>"), std::string::npos) << single;
    EXPECT_EQ(several, "2001=" + single);
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(CreateThroughExportsTest, ValueOutsideXmlFailsTheRunAndIsNamed) {
    for (const char* bad : {"\x01", "\uFFFF"}) {
        Clear();
        std::string text = platform::Cp1250ToUtf8(ReadFile(kSample / "forms.ini"));
        const std::string p1 = "P1=Zażółć";
        text.replace(text.find(p1), p1.size(), p1 + bad);
        Arg name("ZZ1.DIGX"), digx(ReadFile(kSample / "ZZ1.DIGX")), data(text);
        ASSERT_EQ(AddDigX(name.b, digx.b), QO_TRUE);
        ASSERT_EQ(AddData(data.b), QO_TRUE);
        Arg form("2001");
        QO_BSTR xml = nullptr, raport = nullptr;
        EXPECT_EQ(CreateXML(form.b, &xml, &raport, QO_FALSE), QO_FALSE);
        const std::string report = Take(raport), declaration = Take(xml);
        EXPECT_EQ(declaration.find(bad), std::string::npos) << declaration;
        const std::string code = std::string(bad) == "\x01" ? "U+0001" : "U+FFFF";
        EXPECT_NE(report.find("Deklaracja.P_1, Wartość: Zażółć gęślą jaźń"), std::string::npos)
            << report;
        EXPECT_NE(report.find("niedozwolone w dokumencie XML: " + code), std::string::npos)
            << report;
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
}  // namespace qo::library
