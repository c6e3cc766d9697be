#include "lib/registry.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/registry_error_queue.h"
#include "lib/registry_ini.h"
#include "platform/ui/headless.h"
#include "tests/support/temp_registry.h"
#include "tests/support/test_paths.h"

extern char** environ;

namespace qo::lib {
namespace {

std::string ReadFixture(const std::string& name) {
    std::ifstream in(test::Fixture("registry/" + name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Join(const RegStrings& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ",") + s;
    return out;
}

// A temporary registry with a fixture loaded, a fresh rule cache and a recorded error queue.
class RegistryTest : public ::testing::Test {
protected:
    void Load(const std::string& fixture) {
        reg_.Clear();
        reg_.Load(ReadFixture(fixture));
        ResetRegistryRuleCacheForTests();
    }
    void SetUp() override { FreeRegistryErrorList(); }
    void TearDown() override {
        screen_.AnswerBox("", "", platform::ui::MsgResult::OK);
        FreeRegistryErrorList();
        ResetRegistryRuleCacheForTests();
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const auto& line : screen_.Transcript())
            if (line.rfind("box ", 0) == 0) boxes.push_back(line);
        return boxes;
    }

    test::TempRegistry reg_;
    platform::ui::HeadlessBackend screen_;
};

enum class Op { Read, ReadNoRules, Exists, Keys, Values };

TEST_F(RegistryTest, HiveRulesChooseWhichHiveAnswers) {
    struct Case {
        const char* fixture;
        const char* path;
        const char* value;
        Op op;
        const char* expected;
    };
    const Case cases[] = {
        {"no_rules.reg", "\\Software\\T\\A", "v", Op::Read, "cu"},
        {"no_rules.reg", "\\Software\\T\\A", "w", Op::Read, ""},
        {"modes.reg", "\\Software\\T\\M0", "v", Op::Read, "cu"},
        {"modes.reg", "\\Software\\T\\M0", "w", Op::Read, ""},
        {"modes.reg", "\\Software\\T\\M1", "v", Op::Read, "cu"},
        {"modes.reg", "\\Software\\T\\M1", "w", Op::Read, "lm"},
        {"modes.reg", "\\Software\\T\\M2", "v", Op::Read, "lm"},
        {"modes.reg", "\\Software\\T\\M2", "v", Op::ReadNoRules, "cu"},
        {"modes.reg", "\\Software\\T\\M7", "v", Op::Read, "cu"},
        {"modes.reg", "\\Software\\T\\M12\\Sub", "v", Op::Read, "def"},
        {"modes.reg", "\\Software\\T\\P\\Child", "v", Op::Read, "lm"},
        {"modes.reg", "\\Software\\T\\P\\Mx", "v", Op::Read, "lm"},
        {"modes.reg", "\\Software\\T\\V", "v", Op::Read, "cu"},
        {"modes.reg", "\\Software\\T\\V", "w", Op::Read, "lm"},
        {"modes.reg", "\\Software\\T\\S2", "v", Op::Read, "def"},
        {"modes.reg", "\\Software\\T\\S1", "w", Op::Read, "cu"},
        {"modes.reg", "\\Software\\T\\S1", "v", Op::Read, "def"},
        {"modes.reg", "\\Software\\T\\A_B", "v", Op::Read, "lm"},
        {"modes.reg", "\\Software\\T\\A", "B_", Op::Read, "cu"},
        {"modes.reg", "\\Software\\T\\M2", "", Op::Values, "v"},
        {"modes.reg", "\\Software\\T\\M2", "", Op::Exists, "1"},
        {"modes.reg", "\\Software\\T\\S2", "", Op::Exists, "1"},
        {"root_rule.reg", "\\Software\\T\\A", "v", Op::Read, "lm"},
        {"root_rule.reg", "\\Software\\T", "", Op::Keys, "A"},
        {"root_rule.reg", "\\", "", Op::Values, ""},
    };
    std::string loaded;
    for (const auto& c : cases) {
        if (loaded != c.fixture) {
            Load(c.fixture);
            loaded = c.fixture;
        }
        TRegistry r;
        if (c.op == Op::ReadNoRules) r.SetUseLocalMachine(false);
        std::string got;
        if (c.op == Op::Exists) {
            r.OpenKeyReadOnly("\\Software");
            got = r.KeyExists(c.path) ? "1" : "0";
        } else if (!r.OpenKeyReadOnly(c.path, c.value)) {
            got = "<no key>";
        } else if (c.op == Op::Keys || c.op == Op::Values) {
            RegStrings names;
            c.op == Op::Keys ? r.GetKeyNames(names) : r.GetValueNames(names);
            got = Join(names);
        } else {
            got = r.ReadString(c.value);
        }
        EXPECT_EQ(got, c.expected) << c.fixture << " " << c.path << " [" << c.value << "]";
    }
}

TEST_F(RegistryTest, ReadsTypesAsStored) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software\\Types", true));
    r.WriteString("s", "Zażółć");
    r.WriteInteger("i", -7);
    r.WriteBool("b", true);
    r.WriteFloat("f", 2.5);
    const std::uint8_t bytes[] = {1, 0xAB};
    r.WriteBinaryData("x", bytes, 2);
    EXPECT_EQ(r.ReadString("s"), "Zażółć");
    EXPECT_EQ(r.ReadInteger("i"), -7);
    EXPECT_TRUE(r.ReadBool("b"));
    EXPECT_EQ(r.ReadFloat("f"), 2.5);
    EXPECT_EQ(r.ReadInteger("s"), 0) << "not a DWORD";
    EXPECT_EQ(r.ReadString("missing"), "");
    EXPECT_EQ(r.GetDataSize("missing"), -1);
    EXPECT_EQ(r.GetDataSize("s"), 14);
    EXPECT_EQ(r.GetDataType("i"), rdInteger);
    EXPECT_EQ(r.GetDataAsString("i", true), "dword:FFFFFFF9");
    EXPECT_EQ(r.GetDataAsString("x", true), "hex:01,AB");
    EXPECT_EQ(r.GetDataAsString("x", false), "01,AB");
    RegStrings lines;
    r.GetValueNamesAndValues(lines, false);
    EXPECT_EQ(Join(lines), "s=Zażółć,i=4294967289,b=1,f=00,00,00,00,00,00,04,40,x=01,AB");
    EXPECT_THROW(r.ReadString("i"), ERegistryException);
    EXPECT_THROW(r.ReadFloat("s"), ERegistryException);
    EXPECT_THROW(r.ReadInteger("missing"), ERegistryException);
    std::uint8_t small[1];
    EXPECT_THROW(r.ReadBinaryData("x", small, 1), ERegistryException);
    EXPECT_TRUE(r.DeleteValue("s"));
    EXPECT_FALSE(r.ValueExists("s"));
}

TEST_F(RegistryTest, ReadOnlySelectionCannotWrite) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software\\Ro", true));
    r.WriteString("a", "1");
    r.CloseKey();
    ASSERT_TRUE(r.OpenKeyReadOnly("Software\\Ro"));
    EXPECT_EQ(r.Access(), platform::KEY_READ);
    r.WriteString("a", "2");
    EXPECT_EQ(r.LastError(), platform::ERROR_ACCESS_DENIED);
    r.CloseKey();
    EXPECT_EQ(r.Access(), platform::KEY_ALL_ACCESS);
    EXPECT_TRUE(r.OpenKey("Software\\Ro", false));
    EXPECT_EQ(r.ReadString("a"), "1");
}

TEST_F(RegistryTest, DeleteKeyRemovesTheTree) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Software\\Tree\\A\\B", true));
    r.WriteString("x", "1");
    r.CloseKey();
    EXPECT_TRUE(r.DeleteKey("\\Software\\Tree"));
    EXPECT_FALSE(r.KeyExists("\\Software\\Tree"));
    EXPECT_TRUE(r.KeyExists("\\Software"));
}

const char kServerLine[] =
    "Wystąpił błąd nr.\"5\" zapisu w kluczu \"\\Software\\OrvikSD\\Shared\" wartości "
    "\"Server\". Prawdopodobnie użytkownik nie ma uprawnień do zapisywania danych w tej "
    "lokalizacji rejestru HKEY_LOCAL_MACHINE.";
const char kPortLine[] =
    "Wystąpił błąd nr.\"5\" zapisu w kluczu \"\\Software\\OrvikSD\\Shared\" wartości "
    "\"Port\". Prawdopodobnie użytkownik nie ma uprawnień do zapisywania danych w tej "
    "lokalizacji rejestru HKEY_LOCAL_MACHINE.";

TEST_F(RegistryTest, LocalMachineWritesQueueOneBox) {
    Load("write_rules.reg");
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Software\\OrvikSD\\Shared", true));
    r.WriteString("Server", "https://e-deklaracje.example");
    r.WriteInteger("Port", 443);
    EXPECT_EQ(RegistryErrorList(), nullptr) << "unchanged values queue nothing";

    r.WriteString("Server", "https://other.example");
    ASSERT_NE(RegistryErrorList(), nullptr);
    ASSERT_EQ(RegistryErrorList()->Count(), 1);
    EXPECT_EQ(RegistryErrorList()->GetItem(0), kServerLine);
    r.WriteString("Server", "https://third.example");
    EXPECT_EQ(RegistryErrorList()->Count(), 1) << "a duplicate line is dropped";
    screen_.Advance(60);
    r.WriteInteger("Port", 80);  // restarts the 100 ms
    screen_.AnswerBox("UWAGA! Ważna Informacja.", "", platform::ui::MsgResult::OK);
    screen_.Advance(99);
    EXPECT_TRUE(Boxes().empty());
    screen_.Advance(1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "box \"UWAGA! Ważna Informacja.\" \"" + std::string(kServerLine) +
                              "\r\n\r\n" + kPortLine + "\" -> OK");
    EXPECT_FALSE(RegistryErrorList()->TimerEnabled());
    EXPECT_EQ(r.ReadString("Server"), "https://e-deklaracje.example") << "the machine kept it";
}

TEST_F(RegistryTest, ZeroWriteWithoutMachineKeyIsAttempted) {
    Load("write_rules.reg");
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Software\\OrvikSD\\Shared\\New", true));
    r.WriteInteger("Flag", 0);
    ASSERT_NE(RegistryErrorList(), nullptr) << "a zero is not taken as already stored";
    EXPECT_EQ(RegistryErrorList()->Count(), 1);
}

TEST_F(RegistryTest, WorkerThreadHandsErrorsToWindowThread) {
    std::thread worker([] { AddRegistryError("z wątku"); });
    worker.join();
    EXPECT_EQ(RegistryErrorList(), nullptr);
    screen_.AnswerBox("", "z wątku", platform::ui::MsgResult::OK);
    screen_.ProcessMessages();
    ASSERT_NE(RegistryErrorList(), nullptr);
    EXPECT_EQ(RegistryErrorList()->GetItem(0), "z wątku");
    screen_.Advance(100);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(RegistryTest, RegIniFileCreatesItsKeyOnFirstWrite) {
    Load("no_rules.reg");
    TRegIniFile ini("Software\\Fresh");
    EXPECT_EQ(ini.ReadString("Sec", "a", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Sec", "n", 5), 5);
    EXPECT_FALSE(TRegistry().KeyExists("\\Software\\Fresh"));
    ini.WriteInteger("Sec", "n", 12);
    ini.WriteBool("Sec", "b", true);
    EXPECT_TRUE(TRegistry().KeyExists("\\Software\\Fresh\\Sec"));
    EXPECT_EQ(ini.ReadInteger("Sec", "n", 5), 12);
    EXPECT_TRUE(ini.ReadBool("Sec", "b", false));
    RegStrings list;
    ini.ReadSectionValues("Sec", list);
    EXPECT_EQ(Join(list), "n=12,b=1");
    ini.ReadSections(list);
    EXPECT_EQ(Join(list), "Sec");
    ini.DeleteKey("Sec", "n");
    ini.ReadSection("Sec", list);
    EXPECT_EQ(Join(list), "b");
    ini.EraseSection("Sec");
    EXPECT_FALSE(TRegistry().KeyExists("\\Software\\Fresh\\Sec"));
}

TEST_F(RegistryTest, RegistryIniFileKeepsTypes) {
    TRegistryIniFile ini("Software\\TypedIni");
    ini.WriteInteger("S", "n", 3);
    ini.WriteString("S", "t", "4");
    ini.WriteInteger("S", "t", 9);  // an existing string stays a string
    ini.WriteFloat("S", "f", 1.25);
    ini.WriteBinaryStream("S", "bin", {1, 2, 3});
    ini.WriteString("S\\Child\\Grand", "x", "y");
    EXPECT_EQ(ini.ReadInteger("S", "n", 0), 3);
    EXPECT_EQ(ini.RegIniFile().ReadString("S", "t", ""), "9");
    EXPECT_EQ(ini.ReadFloat("S", "f", 0), 1.25);
    EXPECT_EQ(ini.ReadFloat("S", "none", 7.5), 7.5);
    platform::IniBytes bytes{9};
    EXPECT_EQ(ini.ReadBinaryStream("S", "bin", bytes), 3);
    EXPECT_EQ(bytes, (platform::IniBytes{9, 1, 2, 3}));
    platform::IniStrings subs;
    ini.ReadSubSections("S", subs, true);
    EXPECT_EQ(Join(subs), "Child,Child\\Grand");
    EXPECT_TRUE(ini.ValueExists("S", "n"));
}

// Run by RuleChangeNeedsNewProcess in a new process: prints what M2's value reads as.
TEST(RegistryChild, ReadsM2) {
    const char* user = std::getenv("QO_REG_CHILD_USER");
    const char* machine = std::getenv("QO_REG_CHILD_MACHINE");
    if (!user || !machine) GTEST_SKIP() << "runs only as the child of RuleChangeNeedsNewProcess";
    platform::RegistryConfig config;
    config.userHive = user;
    config.machineHive = machine;
    config.machineOwner = ::geteuid();
    config.machineReadOnly = true;
    platform::RegistryStore::Instance().Configure(config);
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Software\\T\\M2"));
    EXPECT_EQ(r.ReadString("v"), std::getenv("QO_REG_CHILD_EXPECT"));
}

TEST_F(RegistryTest, RuleChangeNeedsNewProcess) {
    Load("modes.reg");
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Software\\T\\M2"));
    EXPECT_EQ(r.ReadString("v"), "lm");
    reg_.Load(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\T\\M2]\r\n\"UseHKLM\"=\"0\"\r\n");
    TRegistry again;
    ASSERT_TRUE(again.OpenKeyReadOnly("\\Software\\T\\M2"));
    EXPECT_EQ(again.ReadString("v"), "lm") << "this process keeps the rule it saw";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("QO_REG_CHILD_USER=" + reg_.user().string());
    env.push_back("QO_REG_CHILD_MACHINE=" + reg_.machine().string());
    env.push_back("QO_REG_CHILD_EXPECT=cu");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=RegistryChild.ReadsM2";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a new process sees the rule";
}

}  // namespace
}  // namespace qo::lib

namespace qo::lib {
namespace {

TEST(RegistryAsRoot, WritesToAWritableMachineHive) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may write the machine hive";
    test::TempRegistry reg(false);
    reg.Load(ReadFixture("write_rules.reg"));
    ResetRegistryRuleCacheForTests();
    FreeRegistryErrorList();
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Software\\OrvikSD\\Shared", true));
    r.WriteString("Server", "https://nowy.example");
    r.WriteInteger("New", 0);
    EXPECT_EQ(RegistryErrorList(), nullptr);
    TRegistry machine(platform::KEY_READ);
    machine.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKeyReadOnly("\\Software\\OrvikSD\\Shared"));
    EXPECT_EQ(machine.ReadString("Server"), "https://nowy.example");
    EXPECT_EQ(machine.ReadInteger("New"), 0);
    TRegistry user;
    user.SetUseLocalMachine(false);
    EXPECT_FALSE(user.KeyExists("\\Software\\OrvikSD\\Shared")) << "nothing went to the user";
    ResetRegistryRuleCacheForTests();
}

}  // namespace
}  // namespace qo::lib
