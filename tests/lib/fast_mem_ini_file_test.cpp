#include "lib/fast_mem_ini_file.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/date_time.h"

extern char** environ;

namespace qo::lib {
namespace {

namespace fs = std::filesystem;
using platform::IniStrings;

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qo-ini-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        TFastMemIniFile::SetOpenTimeoutMs(5000);
        fs::remove_all(dir_);
    }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

TEST_F(IniFileTest, ParsesLinesAsStored) {
    const std::string path = File("a.ini");
    Write(path,
          "lost=1\r\n[ Main ]\r\n  a = 1  \r\n;comment\r\n\r\nk=first\r\nK=second\r\n"
          "x=\xB3\xF3\x9F\n[Other]\nhidden=1\n[Other]\nz=later\n");
    TFastMemIniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Main", "a", "?"},        // the name is "a " with its blank
        {"Main", "a ", " 1"},      // the line was trimmed as a whole
        {"Main", "k", "second"},   // the later of two equal keys
        {"Main", "x", "łóź"},      // no BOM: Windows-1250
        {"Other", "hidden", "?"},  // a repeated section: reads use the later one
        {"Other", "z", "later"},
        {"main", "lost", "?"},  // lines before the first section are dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "?"), c.expected) << c.section << "/" << c.key;
    IniStrings sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (IniStrings{"Main", "Other", "Other"}));
}

TEST_F(IniFileTest, InstancesShareContentPendingStaysApart) {
    const std::string path = File("shared.ini");
    Write(path, "[S]\na=1\n");
    auto first = std::make_unique<TFastMemIniFile>(path);
    TFastMemIniFile second(path);
    first->WriteString("S", "a", "2");
    first->WriteString("N", "b", "3");
    EXPECT_EQ(first->ReadString("S", "a", ""), "2");
    EXPECT_EQ(second.ReadString("S", "a", ""), "1") << "pending changes stay with their instance";
    EXPECT_EQ(second.ReadString("N", "b", "none"), "none");
    EXPECT_TRUE(first->Modified());
    first->UpdateFile();
    EXPECT_FALSE(first->Modified());
    EXPECT_EQ(second.ReadString("S", "a", ""), "2") << "a save updates the shared content";
    first.reset();
    EXPECT_EQ(second.ReadString("N", "b", ""), "3");
}

TEST_F(IniFileTest, MemoryOnlyInstancesKeepTheirOwnContent) {
    TFastMemIniFile one("");
    one.SetStrings({"[A]", "x=1"});
    TFastMemIniFile two("");
    EXPECT_EQ(one.ReadString("A", "x", ""), "1");
    one.WriteString("A", "y", "2");
    one.UpdateFile();
    EXPECT_EQ(one.ReadString("A", "y", ""), "2");
    EXPECT_FALSE(one.Modified());
    EXPECT_EQ(two.ReadString("A", "x", "none"), "none");
}

TEST_F(IniFileTest, PendingLayerRules) {
    const std::string path = File("p.ini");
    Write(path, "[A]\nx=1\ny=2\n[B]\nz=3\n");
    TFastMemIniFile ini(path);
    ini.EraseSection("A");
    EXPECT_EQ(ini.ReadString("A", "x", "?"), "?");
    IniStrings list;
    ini.ReadSections(list);
    EXPECT_EQ(list, (IniStrings{"B"}));
    ini.WriteString("A", "w", "9");  // written again: starts from the earlier content
    ini.ReadSectionValues("A", list);
    EXPECT_EQ(list, (IniStrings{"x=1", "y=2", "w=9"}));
    ini.DeleteKey("B", "z");
    EXPECT_EQ(ini.ReadString("B", "z", "gone"), "gone");
    ini.WriteSectionValues("C", {"p=1", "q=2"});
    ini.RenameSection("C", "D");
    ini.ReadSections(list);
    EXPECT_EQ(list, (IniStrings{"A", "B", "D"}));
    ini.WriteDate("T", "d", platform::EncodeDate(2024, 3, 9));
    ini.WriteDateTime("T", "m", platform::EncodeDate(2024, 3, 9));
    ini.WriteDateTime("T", "dt", platform::EncodeDateTime(2024, 3, 9, 7, 5, 0, 0));
    ini.WriteFloat("T", "f", 1234.5);
    ini.WriteBool("T", "b", true);
    ini.WriteInteger("T", "h", 0);
    ini.WriteString("T", "hex", "0x1F");
    ini.ReadSectionValues("T", list);
    EXPECT_EQ(list, (IniStrings{"d=09-03-2024", "m=09-03-2024", "dt=09-03-2024 07:05:00",
                                "f=1234.5", "b=1", "h=0", "hex=0x1F"}));
    EXPECT_EQ(ini.ReadFloat("T", "f", 0), 1234.5);
    EXPECT_EQ(ini.ReadDate("T", "d", 0), platform::EncodeDate(2024, 3, 9));
    EXPECT_EQ(ini.ReadFloat("T", "b", 0), 1.0);
    EXPECT_EQ(ini.ReadFloat("T", "hex", -1), -1) << "no number: the default";
    EXPECT_EQ(ini.ReadInteger("T", "hex", 0), 31);
    ini.UpdateFile();
    EXPECT_EQ(Read(path),
              // The erased section comes back at the end, after B.
              "\xEF\xBB\xBF[B]\r\n\r\n[A]\r\nx=1\r\ny=2\r\nw=9\r\n\r\n[D]\r\np=1\r\nq=2\r\n\r\n"
              "[T]\r\nd=09-03-2024\r\nm=09-03-2024\r\ndt=09-03-2024 07:05:00\r\nf=1234.5\r\n"
              "b=1\r\nh=0\r\nhex=0x1F\r\n\r\n");
}

TEST_F(IniFileTest, SaveReplacesTheFileWithoutTouchingTheOldOne) {
    const std::string path = File("r.ini");
    Write(path, "[A]\nv=old\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto modeBefore = fs::status(path).permissions();
    // A reader holding the old file: a save that wrote in place would change what it reads.
    std::ifstream old(path, std::ios::binary);
    TFastMemIniFile ini(path);
    ini.WriteString("A", "v", "new");
    ini.UpdateFile();
    ini.WriteString("A", "w", "2");
    ini.UpdateFile();
    std::stringstream oldText;
    oldText << old.rdbuf();
    EXPECT_EQ(oldText.str(), "[A]\nv=old\n");
    EXPECT_EQ(Read(path), "\xEF\xBB\xBF[A]\r\nv=new\r\nw=2\r\n\r\n");
    EXPECT_EQ(fs::status(path).permissions(), modeBefore) << "the new file keeps the mode";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"r.ini"}) << "no temporary file left behind";
}

TEST_F(IniFileTest, SaveMergesWhatOthersWrote) {
    const std::string path = File("m.ini");
    Write(path, "[Mine]\nv=old\n[Both]\nv=old\n");
    TFastMemIniFile ini(path);
    ini.WriteString("Mine", "v", "mine");
    ini.WriteString("Both", "v", "mine");
    // Another writer changes the file meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Write(path, "[Mine]\nv=old\n[Both]\nv=theirs\n[Theirs]\nv=1\n");
    ini.UpdateFile();
    TFastMemIniFile check(path);
    EXPECT_EQ(check.ReadString("Theirs", "v", ""), "1") << "their new section survives";
    EXPECT_EQ(check.ReadString("Both", "v", ""), "mine") << "the last saver wins a section";
    EXPECT_EQ(check.ReadString("Mine", "v", ""), "mine");
}

// Run by TwoProcessesSaveDifferentSections as the other process.
TEST(IniFileChild, SavesSection) {
    const char* path = std::getenv("QO_INI_CHILD_FILE");
    if (!path) GTEST_SKIP() << "runs only as the child of TwoProcessesSaveDifferentSections";
    TFastMemIniFile ini(path);
    ini.WriteString("Child", "v", "c");
    ini.UpdateFile();
}

TEST_F(IniFileTest, TwoProcessesSaveDifferentSections) {
    const std::string path = File("two.ini");
    TFastMemIniFile ini(path);
    ini.WriteString("Parent", "v", "p");

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("QO_INI_CHILD_FILE=" + path);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=IniFileChild.SavesSection";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ini.UpdateFile();
    TFastMemIniFile check(path);
    EXPECT_EQ(check.ReadString("Child", "v", ""), "c");
    EXPECT_EQ(check.ReadString("Parent", "v", ""), "p");
}

TEST_F(IniFileTest, LockHeldElsewhereTimesOut) {
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    TFastMemIniFile::SetOpenTimeoutMs(300);
    const std::string path = File("locked.ini");
    Write(path, "[S]\na=1\n");
    TFastMemIniFile ini(path);
    ini.WriteString("S", "a", "2");
    platform::UniqueFd other(::open(path.c_str(), O_RDWR));
    ASSERT_EQ(::flock(other.get(), LOCK_EX), 0);
    try {
        ini.UpdateFile();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            ("Nie można zapisac pliku \"" + path + "\" ponieważ jest zablokowany!").c_str());
    }
    EXPECT_EQ(ini.errNum, -20);
    EXPECT_EQ(ini.errTx,
              "Zwyt długi czas oczekiwania na dostęp dopliku:\r\n\r\n \"" + path + "\" !");
    EXPECT_FALSE(ini.Lock());
    EXPECT_EQ(ini.ReadString("S", "a", ""), "2") << "the pending change is kept";
    other.reset();
    ini.UpdateFile();
    EXPECT_EQ(TFastMemIniFile(path).ReadString("S", "a", ""), "2");
}

// An instance made while another process held the file read nothing; its save must not write
// the other sections away.
TEST_F(IniFileTest, SaveAfterAReadTimeOutKeepsWhatTheFileHolds) {
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    TFastMemIniFile::SetOpenTimeoutMs(300);
    const std::string path = File("busy.ini");
    Write(path, "[Theirs]\nv=1\n");
    platform::UniqueFd other(::open(path.c_str(), O_RDWR));
    ASSERT_EQ(::flock(other.get(), LOCK_EX), 0);
    TFastMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Theirs", "v", "none"), "none") << "the read timed out";
    other.reset();
    ini.WriteString("Mine", "v", "2");
    ini.UpdateFile();
    TFastMemIniFile check(path);
    EXPECT_EQ(check.ReadString("Theirs", "v", ""), "1");
    EXPECT_EQ(check.ReadString("Mine", "v", ""), "2");
}

// Another writer's save of the same size within one time tick: only the new inode shows it.
TEST_F(IniFileTest, SaveNoticesAReplacedFileOfTheSameTimeAndSize) {
    const std::string path = File("tick.ini");
    Write(path, "\xEF\xBB\xBF[A]\r\nv=1\r\n\r\n[B]\r\nv=1\r\n\r\n");
    TFastMemIniFile ini(path);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        // The same file under another name is another process's content as far as sharing goes.
        TFastMemIniFile writer(File("./tick.ini"));
        writer.WriteString("B", "v", "2");
        writer.UpdateFile();
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size) << "the fixture needs equal sizes";
    ini.WriteString("A", "v", "3");
    ini.UpdateFile();
    TFastMemIniFile check(path);
    EXPECT_EQ(check.ReadString("B", "v", ""), "2") << "the other writer's section survives";
    EXPECT_EQ(check.ReadString("A", "v", ""), "3");
}

TEST_F(IniFileTest, LockCreatesAndRemovesAnEmptyFile) {
    const std::string path = File("sub/l.ini");
    TFastMemIniFile ini(path);
    EXPECT_TRUE(ini.Lock());
    EXPECT_TRUE(ini.Lock());
    EXPECT_TRUE(ini.Locked());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(ini.Unlock());
    EXPECT_FALSE(ini.Locked());
    EXPECT_FALSE(fs::exists(path)) << "a file made only to be locked does not remain";
}

TEST_F(IniFileTest, EmptyFileReleasedWhileAnotherWaitsLosesNothing) {
    const std::string path = File("race.ini");
    TFastMemIniFile holder(path);
    TFastMemIniFile writer(path);
    ASSERT_TRUE(holder.Lock());  // creates the file, 0 bytes
    writer.WriteString("W", "v", "kept");
    std::thread saving([&] { writer.UpdateFile(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    holder.Unlock();  // deletes the empty file the writer is waiting on
    saving.join();
    EXPECT_EQ(TFastMemIniFile(path).ReadString("W", "v", ""), "kept");
}

TEST_F(IniFileTest, FolderThatCannotBeMade) {
    Write(File("plain"), "x");
    TFastMemIniFile ini(File("plain/sub/x.ini"));
    ini.WriteString("S", "a", "1");
    EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
    EXPECT_EQ(ini.errNum, -10);
    EXPECT_EQ(ini.errTx, "Odmowa utworzenia katalogu:\r\n\r\n \"" + File("plain/sub") + "\" !");
    EXPECT_FALSE(ini.UpdateFileNew(File("plain/other/y.ini")));
    EXPECT_TRUE(ini.UpdateFileNew(File("new/y.ini")));
    TFastMemIniFile loaded("");
    loaded.LoadValuesNew(File("new/y.ini"));
    EXPECT_EQ(loaded.ReadString("S", "a", ""), "1");
}

}  // namespace
}  // namespace qo::lib
