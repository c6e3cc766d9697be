// The create and send run on its own, with a person that records what it is asked and told.
#include "library/send_run.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formmodel/formset/zestaw_formularzy.h"
#include "library/current_dir.h"
#include "platform/ui/headless.h"
#include "platform/ui/window.h"
#include "tests/library/host_test_support.h"

namespace qo::library {
namespace {

struct RecordingPerson : SendRunPerson {
    platform::ui::MsgResult Box(const std::string& Text, const std::string& Caption,
                                unsigned) override {
        boxes.push_back(Caption + ": " + Text);
        return platform::ui::MsgResult::OK;
    }
    TSigningChoice ChooseSigningMode(const std::string& DaneAutoryzujace, const std::string&, bool,
                                     platform::Currency&, platform::TDateTime&) override {
        asked.push_back(DaneAutoryzujace);
        return TSigningChoice::Cancelled;
    }
    void GenerateStarted(bool) override { ++started; }
    void GenerateFinished(bool) override { ++finished; }
    void GenerateStopping() override {}
    void AddRaportLine(const std::string& tx) override { lines.push_back(tx); }
    void LogChanged() override {}
    void LogStored(const std::string& ID, const std::string&) override { stored.push_back(ID); }
    void ShowSelectedLog() override {}
    platform::ui::Window* Owner() override { return &owner; }

    bool Told(const std::string& part) const {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    platform::ui::Window owner{"TSelectFormulToSend_Form"};
    std::vector<std::string> boxes, asked, lines, stored;
    int started = 0, finished = 0;
};

// The sample form in a run of its own; its start script may offer sending without a signature.
struct RunFixture {
    explicit RunFixture(const std::string& startScript = "") {
        SetCurrentDir(kSample.string());
        std::string digx = ReadFile(kSample / "ZZ1.DIGX");
        const std::string empty = "<SkryptPoczatkowy><![CDATA[]]>";
        digx.replace(digx.find(empty), empty.size(),
                     "<SkryptPoczatkowy><![CDATA[" + startScript + "]]>");
        EXPECT_TRUE(run.AddDigX("ZZ1.DIGX", digx));
        platform::StringList lines;
        lines.SetText(
            "[FORM_ZZ1_1]\r\nsymbol=ZZ-1\r\nname=ZZ-1 Deklaracja pokazowa\r\nID=2001\r\n"
            "Type=1\r\nDIGXName=ZZ1\r\nP1=Abc\r\nP2=10\r\nP3=2025\r\n");
        set.LoadFromStrings(lines);
        run.OnLoadData = [this](const std::string& id, std::string& data) { data = logs[id]; };
        run.OnSaveData = [this](const std::string&, const std::string& id, const std::string& data,
                                const std::string&, const std::string&) { logs[id] = data; };
    }

    const CurrentDirGuard keep;
    platform::ui::HeadlessBackend ui;
    RecordingPerson person;
    SendRun run{person};
    formmodel::TZestawFormularzy set;
    std::map<std::string, std::string> logs;
};

TEST(SendRunTest, CreatingSpeaksOnlyThroughThePerson) {
    RunFixture f;
    f.run.FShowRaport = false;
    const std::string xml = f.run.TworzXML(false, f.set.Items(0), true);
    EXPECT_NE(xml.find("<P_1>Abc</P_1>"), std::string::npos) << xml;
    EXPECT_EQ(f.person.started, 1);
    EXPECT_EQ(f.person.finished, 1);
    EXPECT_TRUE(f.person.Told("Zainicjowano tworzenie danych zeznania: "));
    EXPECT_TRUE(f.person.Told("<b>Dane XML:</b>"));
    EXPECT_TRUE(f.person.boxes.empty());
    EXPECT_FALSE(f.run.BylaTransmisja());
    EXPECT_TRUE(f.ui.Failures().empty()) << f.ui.Failures().front();
}

TEST(SendRunTest, ACancelledSigningModeEndsTheSendWithItsBox) {
    RunFixture f(
        "procedure Start; begin Eksport('JESTBEZPODPISU') := 1; Eksport('NIP') := '123-456-32-18'; "
        "end;");
    f.run.FShowRaport = false;
    f.run.TestMode = true;
    f.run.TworzXML(true, f.set.Items(0), true);
    ASSERT_EQ(f.person.asked.size(), 1u);
    EXPECT_NE(f.person.asked[0].find("NIP=1234563218"), std::string::npos) << f.person.asked[0];
    ASSERT_EQ(f.person.boxes.size(), 1u);
    EXPECT_EQ(
        f.person.boxes[0],
        "Wysyłanie danych do TESTOWEGO systemu e-Deklaracje: Wysłanie zeznania \"ZZ-1 Deklaracja "
        "pokazowa\" zostało przerwane przez użytkownika!");
    EXPECT_TRUE(f.person.Told("Wysłanie danych zostało przerwane przez użytkownika!"));
    EXPECT_TRUE(f.person.stored.empty()) << "nothing sent, nothing logged";
    EXPECT_FALSE(f.run.BylaTransmisja());
}

}  // namespace
}  // namespace qo::library
