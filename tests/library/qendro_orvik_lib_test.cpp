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
#include "tests/library/host_test_support.h"
#include "tests/support/temp_registry.h"

namespace qo::library {
namespace {

// The bundled sample (or a copy of it) loaded through the exports, run from its own folder.
class CreateThroughExportsTest : public ::testing::Test {
protected:
    // Messages from the headless backend's failure reporter are gathered in a list rather than
    // stopping a test at once. The tests end by expecting that list to be empty, so a test added
    // here needs the same check to notice them.
    CreateThroughExportsTest() {
        ui.SetFailureReporter([this](const std::string& m) { failures.push_back(m); });
    }
    // The folder becomes the current directory before anything is loaded, because the exports
    // receive contents and a bare name, never a path. The definition is handed over as read, while
    // forms.ini is first converted from Windows-1250 to UTF-8.
    void Load(const std::filesystem::path& folder) {
        SetCurrentDir(folder.string());
        Arg name("ZZ1.DIGX"), digx(ReadFile(folder / "ZZ1.DIGX"));
        Arg data(platform::Cp1250ToUtf8(ReadFile(folder / "forms.ini")));
        EXPECT_EQ(AddDigX(name.b, digx.b), QO_TRUE);
        EXPECT_EQ(AddData(data.b), QO_TRUE);
    }
    // The observer goes before Clear, so that a registry key opened during the clearing cannot
    // reach a lambda that refers to a vector of a finished test.
    ~CreateThroughExportsTest() override {
        platform::RegistryStore::Instance().SetOpenObserver(nullptr);
        Clear();
    }
    // Returns the declaration and puts the result of the call in ok. The report is taken on every
    // call, also when the caller passes no place for it. An empty id asks for every main form.
    std::string Create(const std::string& id, QO_WordBool& ok, std::string* report = nullptr) {
        Arg form(id);
        QO_BSTR xml = nullptr, raport = nullptr;
        ok = CreateXML(form.b, &xml, &raport, QO_FALSE);
        const std::string text = Take(raport);
        if (report) *report = text;
        return Take(xml);
    }

    // Load changes the directory of the whole process. Standing first, this member is built before
    // the others and destroyed after them.
    const CurrentDirGuard keep;
    test::TempRegistry registry;
    platform::ui::HeadlessBackend ui;
    std::vector<std::string> failures;
};

TEST_F(CreateThroughExportsTest, OnlyCreatingReadsNoEngineSetting) {
    Load(kSample);
    // An engine folder is set: a run that binds an engine would read it.
    lib::TRegistry reg;
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    reg.OpenKey("\\Software\\OrvikSD\\eNorbaPost", true);
    reg.WriteString("Path", kSample.string());
    reg.CloseKey();
    std::vector<std::string> opened;
    // Installed only after the setup has closed its own key; earlier, the setup's opening of
    // eNorbaPost would itself land in the list and fail the check.
    platform::RegistryStore::Instance().SetOpenObserver(
        [&](std::string_view key) { opened.emplace_back(key); });
    QO_WordBool ok = QO_FALSE;
    const std::string xml = Create("2001", ok);
    platform::RegistryStore::Instance().SetOpenObserver(nullptr);
    EXPECT_EQ(ok, QO_TRUE);
    EXPECT_NE(xml.find("<P_1>"), std::string::npos) << xml;
    for (const std::string& key : opened) EXPECT_EQ(key.find("eNorbaPost"), std::string::npos);
    // The text after the expectation is evaluated only when it fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(CreateThroughExportsTest, EveryMainFormGivesTheDeclarationOfItsOwnIdentifier) {
    Load(kSample);
    QO_WordBool one = QO_FALSE, all = QO_FALSE;
    const std::string single = Create("2001", one);
    const std::string several = Create("", all);
    ASSERT_EQ(one, QO_TRUE);
    ASSERT_EQ(all, QO_TRUE);
    EXPECT_NE(single.find("<P_1>Zażółć gęślą jaźń</P_1>"), std::string::npos) << single;
    // With an empty identifier the result carries the identifier and an equals sign before the
    // declaration. The sample yields one entry, so the whole text must match, with no separator
    // after it.
    EXPECT_EQ(several, "2001=" + single);
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(CreateThroughExportsTest, ValueOutsideXmlFailsTheRunAndIsNamed) {
    // XML 1.0 allows neither character: U+0001 is a control character and U+FFFF a noncharacter.
    // Both are legal in a UTF-8 string, so they get as far as the creating.
    for (const char* bad : {"\x01", "\uFFFF"}) {
        Clear();
        SetCurrentDir(kSample.string());
        std::string text = platform::Cp1250ToUtf8(ReadFile(kSample / "forms.ini"));
        const std::string p1 = "P1=Zażółć";
        // The character lands inside the value, straight after its first word. The search works
        // because the text is already UTF-8, like the literal. The report is later expected to
        // show the value without the character and to name it by its code.
        text.replace(text.find(p1), p1.size(), p1 + bad);
        Arg name("ZZ1.DIGX"), digx(ReadFile(kSample / "ZZ1.DIGX")), data(text);
        ASSERT_EQ(AddDigX(name.b, digx.b), QO_TRUE);
        ASSERT_EQ(AddData(data.b), QO_TRUE);
        // Starts as true, so the false expected below must come from the call.
        QO_WordBool ok = QO_TRUE;
        std::string report;
        const std::string declaration = Create("2001", ok, &report);
        EXPECT_EQ(ok, QO_FALSE);
        EXPECT_EQ(declaration.find(bad), std::string::npos) << declaration;
        const std::string code = std::string(bad) == "\x01" ? "U+0001" : "U+FFFF";
        EXPECT_NE(report.find("Deklaracja.P_1, Wartość: Zażółć gęślą jaźń"), std::string::npos)
            << report;
        EXPECT_NE(report.find("niedozwolone w dokumencie XML: " + code), std::string::npos)
            << report;
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(CreateThroughExportsTest, AFailedRunLeavesItsReasonInTheReport) {
    struct Case {
        const char* name;
        const char* file;     // the file of the sample changed
        std::string content;  // its new content; empty with remove set
        bool remove;
        std::string reason;  // in the report
        const char* box;     // the error box the failure shows on the way; empty: none
    };
    std::string digx = ReadFile(kSample / "ZZ1.DIGX");
    const std::string empty = "<SkryptPoczatkowy><![CDATA[]]>";
    std::string withStart = digx;
    // The definition stays well formed and calls a procedure that does not exist, so the failure
    // comes from running the script and not from reading the file.
    withStart.replace(withStart.find(empty), empty.size(),
                      "<SkryptPoczatkowy><![CDATA[procedure Start; begin NieMaTakiej(1); end;]]>");
    // A removed schema and an empty one are separate cases with different reasons in the report,
    // though they show the same box. The definition cut to 300 characters is still accepted by
    // AddDigX in Load; its fault appears when the declaration is created.
    const Case cases[] = {
        {"no schema", "ZZ1.xsd", "", true,
         "Wybrany plik jest nieprawidlowy: ", "Wybrany plik jest nieprawidlowy"},
        {"malformed schema", "ZZ1.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">",
         false, "Wybrany plik jest nieprawidlowy: ", "Wybrany plik jest nieprawidlowy"},
        {"empty schema", "ZZ1.xsd", "", false, "Dokument XML jest pusty lub nieczytelny",
         "Wybrany plik jest nieprawidlowy"},
        {"malformed definition", "ZZ1.DIGX", digx.substr(0, 300), false,
         "Bląd w strumieniu danych: ", "Bląd w strumieniu danych"},
        {"start script error", "ZZ1.DIGX", withStart, false,
         "[Błędy interpretera skryptu w Start]<br>Nieznany symbol NieMaTakiej.", ""},
    };
    for (const Case& c : cases) {
        const std::filesystem::path folder =
            std::filesystem::path(::testing::TempDir()) / "qo-create-failures";
        // A folder left by an interrupted run would make copy_file fail, since it does not
        // overwrite by default.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const char* file : {"ZZ1.DIGX", "ZZ1.xsd", "forms.ini"})
            std::filesystem::copy_file(kSample / file, folder / file);
        if (c.remove)
            std::filesystem::remove(folder / c.file);
        else
            std::ofstream(folder / c.file, std::ios::binary | std::ios::trunc) << c.content;
        Clear();
        Load(folder);
        // One answer for each of the two runs below: the failure shows its box again for the
        // second identifier.
        if (*c.box)
            for (int i = 0; i < 2; ++i) ui.AnswerBox("UWAGA!", c.box, platform::ui::MsgResult::OK);
        for (const char* id : {"2001", ""}) {
            QO_WordBool ok = QO_TRUE;
            std::string report;
            Create(id, ok, &report);
            // Several forms report success whatever they made; the report tells.
            if (*id) {
                EXPECT_EQ(ok, QO_FALSE) << c.name;
            }
            EXPECT_NE(report.find("Wystąpiły błędy podczas tworzenia pliku XML."),
                      std::string::npos)
                << c.name << " id " << id << ": " << report;
            EXPECT_NE(report.find(c.reason), std::string::npos)
                << c.name << " id " << id << ": " << report;
        }
        std::filesystem::remove_all(folder);
        EXPECT_TRUE(failures.empty()) << c.name << ": " << failures.front();
        // Emptied so that a message from one case is not reported again under the name of the
        // next.
        failures.clear();
    }
}

}  // namespace
}  // namespace qo::library
