#include "library/edeklaracje.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/registry.h"
#include "platform/ui/headless.h"
#include "platform/ui/window.h"
#include "tests/library/fake_engine.h"
#include "tests/support/temp_registry.h"

namespace qo::library {
namespace {

using platform::ui::MsgResult;

void SetEnginePath(platform::RegHandle root, const std::string& folder) {
    lib::TRegistry registry;
    registry.SetRootKey(root);
    ASSERT_TRUE(registry.OpenKey("\\Software\\OrvikSD\\eNorbaPost", true));
    registry.WriteString("Path", folder);
    registry.CloseKey();
}

std::string Cwd() { return std::filesystem::current_path().string(); }

class EDeklaracjeTest : public ::testing::Test {
protected:
    EDeklaracjeTest() : registry(false) {
        ui.SetFailureReporter([this](const std::string& m) { failures.push_back(m); });
        binding.WinControl = &window;
    }
    // The "Path" of the user's hive names the engine's folder.
    void UseEngine(const test::FakeEngine& engine) {
        SetEnginePath(platform::HKEY_CURRENT_USER, engine.Folder().string());
    }
    bool RunOne(const std::string& title, std::string& ref) {
        std::string statusTx, reply;
        return binding.WizardExecute("<Deklaracja/>", "", ref, statusTx, false, reply, title);
    }

    test::TempRegistry registry;
    platform::ui::HeadlessBackend ui;
    std::vector<std::string> failures;
    platform::ui::Window window{"TSelectFormulToSend_Form"};
    TEDeklaracje binding;
};

TEST_F(EDeklaracjeTest, OneDocumentRunsTheOutboxInOrderInsideTheEngineFolder) {
    struct Case {
        const char* name;
        std::string title;
        bool test;
        bool noWait;
        std::string add;
        std::string show;
    };
    const Case cases[] = {
        {"test gateway, Polish title", "Zeznanie PIT-37 ąę", true, false,
         "AddXMLEx(\"Zeznanie PIT-37 ąę\",1)", "ShowWizardNew(0,1,4,NULL)"},
        {"one status read, empty title", "", false, true, "AddXMLEx(NULL,0)",
         "ShowWizardNew(0,0,5,NULL)"},
    };
    for (const Case& c : cases) {
        test::FakeEngine engine("current");
        UseEngine(engine);
        TEDeklaracje run;
        run.WinControl = &window;
        run.test = c.test;
        run.NoWaitForStatus = c.noWait;
        const std::string before = Cwd();
        std::string ref, statusTx, reply;
        EXPECT_TRUE(run.WizardExecute("<Deklaracja/>", "", ref, statusTx, false, reply, c.title))
            << c.name;
        EXPECT_EQ(Cwd(), before) << c.name;
        EXPECT_EQ(ref, "REF-1") << c.name;
        const std::string in = " cwd=" + engine.Folder().string() + "\n";
        const std::string flag = c.test ? "1" : "0";
        EXPECT_EQ(engine.Log(), "RemoveXML(NULL)" + in + c.add + in + c.show + in +
                                    "GetStatus(\"?1\"," + flag + ",0)" + in)
            << c.name;
        EXPECT_EQ(engine.Xml(0), "<Deklaracja/>") << c.name;
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(EDeklaracjeTest, AttachmentsGoThroughTheUtf16AddAndAFailedAddShowsNoWindow) {
    test::FakeEngine engine("current");
    UseEngine(engine);
    engine.Set("add", "0");
    std::string ref = "x", statusTx, reply;
    EXPECT_FALSE(
        binding.WizardExecute("<a/>", "/tmp/z1.pdf", ref, statusTx, false, reply, "Tytuł"));
    EXPECT_EQ(engine.Log().find("ShowWizardNew"), std::string::npos);
    EXPECT_NE(engine.Log().find("AddXMLEx3(\"/tmp/z1.pdf\",\"Tytuł\",0)"), std::string::npos);
    EXPECT_EQ(ref, "");
}

TEST_F(EDeklaracjeTest, ExternalEngineBelowTheRequiredVersionIsRefused) {
    struct Case {
        const char* variant;
        std::string box;
    };
    const Case cases[] = {
        {"old", "Wymagana wersja Norba Post to 1.2.0.0, a zainstalowana to 1.1.9.9"},
        {"plain", "Wymagana wersja Norba Post to 1.2.0.0, a zainstalowana to "},
    };
    for (const Case& c : cases) {
        test::FakeEngine engine(c.variant);
        UseEngine(engine);
        ui.ClearTranscript();
        ui.AnswerBox("UWAGA!", "Wymagana wersja", MsgResult::OK);
        TEDeklaracje run;
        run.WinControl = &window;
        std::string ref;
        std::string statusTx, reply;
        EXPECT_FALSE(run.WizardExecute("<a/>", "", ref, statusTx, false, reply, "t")) << c.variant;
        EXPECT_TRUE(ui.TranscriptHas("box \"UWAGA!\" \"" + c.box + "\" -> OK")) << c.variant;
        EXPECT_EQ(engine.Log(), "") << c.variant;
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(EDeklaracjeTest, EngineFolderComesFromTheUserHiveThenTheMachineHive) {
    test::FakeEngine user("current");
    test::FakeEngine machine("current");
    SetEnginePath(platform::HKEY_LOCAL_MACHINE, machine.Folder().string());
    EXPECT_EQ(binding.GetDLLPath("Zunk.dll"), machine.Path().string());
    SetEnginePath(platform::HKEY_CURRENT_USER, user.Folder().string());
    EXPECT_EQ(binding.GetDLLPath("Zunk.dll"), user.Path().string());
    // A user folder without the file falls through to the machine's.
    SetEnginePath(platform::HKEY_CURRENT_USER, registry.folder().string());
    EXPECT_EQ(binding.GetDLLPath("Zunk.dll"), machine.Path().string());
}

TEST_F(EDeklaracjeTest, RelativeFolderNeverReadsTheCurrentDirectory) {
    test::FakeEngine engine("current");
    const std::string before = Cwd();
    std::filesystem::current_path(engine.Folder().parent_path());
    SetEnginePath(platform::HKEY_CURRENT_USER, engine.Folder().filename().string());
    SetEnginePath(platform::HKEY_LOCAL_MACHINE, ".");
    EXPECT_EQ(binding.GetDLLPath("Zunk.dll"), "");
    std::filesystem::current_path(before);
}

TEST_F(EDeklaracjeTest, EngineWritableByOthersIsRefusedAndTheOwnExportsServe) {
    struct Case {
        const char* name;
        bool folder;
        mode_t mode;
    };
    const Case cases[] = {
        {"file writable by the group", false, 0775},
        {"file writable by anyone", false, 0757},
        {"folder writable by anyone", true, 0777},
    };
    for (const Case& c : cases) {
        test::FakeEngine engine("current");
        UseEngine(engine);
        ::chmod(c.folder ? engine.Folder().c_str() : engine.Path().c_str(), c.mode);
        ui.ClearTranscript();
        ui.AnswerBox("UWAGA!", "nie została otwarta", MsgResult::OK);
        TEDeklaracje run;
        run.WinControl = &window;
        EXPECT_TRUE(run.NewWizard(false)) << c.name;
        EXPECT_TRUE(ui.TranscriptHas("Biblioteka \"" + engine.Path().string() +
                                     "\" nie została otwarta: plik lub jego folder mogą "
                                     "zmieniać inni użytkownicy."))
            << c.name;
        std::string ref, statusTx, reply;
        // The library's own engine serves: its outbox window opens and is closed unsent.
        ui.OnModal("TPocztaEDeklaracje_Form", [](platform::ui::Window& w) { w.Close(); });
        EXPECT_FALSE(run.WizardExecute("<a/>", "", ref, statusTx, false, reply, "t")) << c.name;
        EXPECT_EQ(engine.Log(), "") << c.name;
        ::chmod(engine.Folder().c_str(), 0700);
    }
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(EngineFileRefusal("Zunk.dll"),
              "Biblioteka \"Zunk.dll\" nie została otwarta: nie podano pełnej ścieżki.");
}

TEST_F(EDeklaracjeTest, LinkedEngineIsJudgedByTheFolderOfItsTarget) {
    struct Case {
        const char* name;
        mode_t targetFolder;
        bool refused;
    };
    const Case cases[] = {
        {"target in a private folder", 0700, false},
        {"target in a folder anyone may write", 0777, true},
    };
    for (const Case& c : cases) {
        test::FakeEngine target("current");
        test::FakeEngine link("current");
        std::filesystem::remove(link.Path());
        std::filesystem::create_symlink(target.Path(), link.Path());
        ::chmod(target.Folder().c_str(), c.targetFolder);
        EXPECT_EQ(!EngineFileRefusal(link.Path().string()).empty(), c.refused) << c.name;
        ::chmod(target.Folder().c_str(), 0700);
    }
}

TEST_F(EDeklaracjeTest, WithoutOwnExportsTheCommunicationLibraryNextToTheProgramServes) {
    test::FakeEngine comm(std::filesystem::path(QO_FAKE_COMMUNICATION_LIBRARY));
    binding.OwnExports = [](const char*) -> void* { return nullptr; };
    EXPECT_TRUE(binding.Exists());
    std::string ref;
    EXPECT_TRUE(RunOne("t", ref));
    const std::string in = " cwd=" + comm.Folder().string() + "\n";
    EXPECT_EQ(comm.Log(), "RemoveXML(NULL)" + in + "AddXML(\"t\")" + in +
                              "ShowWizardNew(0,0,4,NULL)" + in + "GetStatus(\"?1\",0,0)" + in);
}

TEST_F(EDeklaracjeTest, SeveralDocumentsSkipEmptyTextsAndStopAtAFailedAdd) {
    struct Case {
        const char* name;
        std::string add;
        std::string show;
        std::vector<bool> done;
        bool window;
    };
    const Case cases[] = {
        {"all added", "1", "1", {true, false, true}, true},
        {"second add fails", "1,0", "1", {true, false, false}, false},
        {"window broken off", "1", "0", {false, false, false}, true},
    };
    for (const Case& c : cases) {
        test::FakeEngine engine("current");
        UseEngine(engine);
        engine.Set("add", c.add);
        engine.Set("show", c.show);
        TEDeklaracje run;
        run.WinControl = &window;
        const std::vector<std::string> xmls{"<a/>", "", "<c/>"};
        std::vector<std::string> refs(3, "old"), texts(3), replies(3);
        std::vector<bool> done;
        run.WizardExecute(xmls, {"", "", ""}, refs, texts, false, replies, {"A", "B", "C"}, done);
        EXPECT_EQ(done, c.done) << c.name;
        const std::string log = engine.Log();
        EXPECT_EQ(log.find("ShowWizardNew") != std::string::npos, c.window) << c.name;
        EXPECT_EQ(log.find("\"B\""), std::string::npos) << c.name;
        if (c.window) {
            EXPECT_NE(log.find("GetStatus(\"?2\",0,0)"), std::string::npos) << c.name;
            EXPECT_EQ(refs[0], "REF-1") << c.name;
            EXPECT_EQ(refs[1], "") << c.name;
        }
    }
}

TEST_F(EDeklaracjeTest, FirstStatusAfterARunIsReadOffLineThenOnLine) {
    test::FakeEngine engine("current");
    UseEngine(engine);
    engine.Set("status", "102,200");
    engine.Set("statustx", "Przetwarzanie");
    engine.Set("upo", "<UPO/>");
    std::string ref;
    ASSERT_TRUE(RunOne("t", ref));
    int status = -1;
    std::string text, errors, upo;
    EXPECT_TRUE(binding.GetStatus(ref, status, text, errors, upo));
    EXPECT_EQ(status, 102);
    EXPECT_TRUE(binding.GetStatus(ref, status, text, errors, upo));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(text, "Przetwarzanie");
    EXPECT_EQ(upo, "<UPO/>");
    const std::string log = engine.Log();
    EXPECT_NE(log.find("GetStatus(\"REF-1\",0,0)"), std::string::npos);
    EXPECT_NE(log.find("GetStatus(\"REF-1\",0,1)"), std::string::npos);
    // An unknown temporary reference is no status; the key comes back unchanged.
    std::string keyOut;
    EXPECT_FALSE(binding.GetStatus("?9", keyOut, status, text, errors, upo, true));
    EXPECT_EQ(keyOut, "?9");
    EXPECT_EQ(upo, "");
}

TEST_F(EDeklaracjeTest, AuthorizationDataIsSplitOffByTheEngine) {
    test::FakeEngine engine("current");
    UseEngine(engine);
    std::string xml = "keep", block = "keep";
    EXPECT_FALSE(binding.ExtractDaneAutoryzujace("<D><P/></D>", xml, block));
    EXPECT_EQ(xml, "keep");
    EXPECT_TRUE(binding.ExtractDaneAutoryzujace(
        "<D><DaneAutoryzujace><NIP>1</NIP></DaneAutoryzujace></D>", xml, block));
    EXPECT_EQ(xml, "<D></D>");
    EXPECT_EQ(block, "<NIP>1</NIP>");
}

TEST_F(EDeklaracjeTest, ReceiptPageOpensInTheWebPageWindow) {
    bool shown = false;
    ui.OnModal("TPelmixLIBWebProwserForm", [&](platform::ui::Window& w) {
        shown = w.caption == "strona e-Deklaracji z Urzędowym Poświadczeniem Odbioru";
        w.SetModalResult(platform::ui::ModalResult::OK);
    });
    binding.OpenUPO();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ui.TranscriptHas("navigate WebBrowser https://"));
}

}  // namespace
}  // namespace qo::library
