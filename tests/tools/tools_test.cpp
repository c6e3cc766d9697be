// Every tool as a user meets it: --help, --version, a bad option, and each documented error with
// its exit code and a message that says what is wrong.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// POSIX leaves it to the program to declare this variable. Run walks it to pass the test's own
// environment on to the tool.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Serves in two roles: forms.ini in it is the data file, and the folder itself is what --digx
// names.
const fs::path kSample = fs::path(QO_SOURCE_DIR) / "tools/qohost/sample";

// rc stays -1 when the tool could not be started. The cases expect 0 to 3, so a failed start never
// passes for an expected result.
struct Outcome {
    int rc = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison of text, not as an error of its own.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement. The bytes are therefore in the
// file before the next line starts a tool that reads it.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A scratch folder per test, with the files the cases name.
class ToolsTest : public ::testing::Test {
public:
    // GoogleTest builds a new fixture for each TEST_F, so files left by one test are not seen by
    // another. Within one test the folder is shared by each Run.
    ToolsTest() {
        std::string pattern = (fs::temp_directory_path() / "qo-tools-XXXXXX").string();
        // mkdtemp writes the unique name over the six X characters in place, which is why the
        // pattern is a mutable string and not a literal.
        dir = ::mkdtemp(pattern.data());
        fs::create_directories(dir / "folder");
        fs::create_directories(dir / "config");
        WriteFile(dir / "empty.ini", "");
        // Only the form definition is copied here, without ZZ1.xsd. The "schema not found" case
        // needs a folder where the form is found and its schema is not.
        fs::create_directories(dir / "noschema");
        fs::copy_file(kSample / "ZZ1.DIGX", dir / "noschema/ZZ1.DIGX");
    }
    // The overload with an error code does not report a failed removal by throwing. An exception
    // leaving a destructor would end the whole test program.
    ~ToolsTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs a tool with the scratch folder as its configuration home, `input` on its standard
    // input and `env` added to its environment.
    Outcome Run(const std::string& tool, const std::vector<std::string>& args,
                const std::string& input = "", const std::vector<std::string>& env = {}) {
        // Input and both outputs go through files, not pipes, so the parent can simply wait: the
        // tool never blocks on a full pipe that nobody drains. With no input given the tool reads
        // an empty file, not the terminal of whoever runs the tests.
        WriteFile(dir / "stdin", input);
        std::vector<std::string> argStrings{tool};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        // The pointers are taken only once argStrings is complete. A later insert could move the
        // strings and leave argv pointing at freed memory. The tool's path comes first, as
        // argv[0], and a null pointer ends the list.
        std::vector<char*> argv;
        for (std::string& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The order matters: the scratch configuration home, then the case's own entries, then the
        // inherited ones. A name may occur twice, and getenv in glibc returns the first match, so
        // "DISPLAY=" from a case wins over the DISPLAY of the desktop.
        std::vector<std::string> envStrings{"XDG_CONFIG_HOME=" + (dir / "config").string()};
        envStrings.insert(envStrings.end(), env.begin(), env.end());
        // rfind with position 0 is a prefix test. These two inherited variables are dropped so
        // that the settings of the person running the tests do not change the results. A case can
        // still pass either one through `env`.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0 &&
                std::string(*e).rfind("QO_LIBRARY=", 0) != 0)
                envStrings.push_back(*e);
        // As with argv, envStrings must not change from here until the tool is started.
        std::vector<char*> envp;
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string in = (dir / "stdin").string(), out = (dir / "stdout").string(),
                          err = (dir / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions are carried out in the child before the tool starts, so the descriptors of
        // the test program stay as they are.
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        // Each Run in a test reuses the same two output files. O_TRUNC keeps the tail of a longer
        // earlier output from showing behind a shorter new one.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        Outcome outcome;
        // posix_spawn returns an error number, with 0 for success, and does not search PATH, so
        // `tool` has to be a path to the program.
        if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A tool killed by a signal gets 128 plus the signal number, as in a shell: a
            // segmentation fault, signal 11 on Linux, gives 139 and cannot be taken for a
            // documented exit code.
            outcome.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        // Read only after waitpid, when the tool has ended and its output is complete.
        outcome.out = ReadFile(out);
        outcome.err = ReadFile(err);
        return outcome;
    }

    std::string Path(const std::string& relative) const { return (dir / relative).string(); }

    fs::path dir;
};

// Cases fill this by position, so one that sets `input` has to write `out` first: "sent, secret
// from input" passes false for that reason. An empty `err` is found in any text, which leaves the
// exit code as the only check.
struct Case {
    const char* name;
    std::vector<std::string> args;
    int rc;
    std::string err;  // a part of the standard error, or of the output when `out` is set
    bool out = false;
    std::string input = "";
};

// Runs the cases in order in the folder of one test, so a case can use a file that an earlier one
// wrote. EXPECT lets the remaining cases run after a failure, and c.name tells which one failed.
// `env` applies to the whole table.
void Check(ToolsTest& test, const std::string& tool, const std::vector<Case>& cases,
           const std::vector<std::string>& env = {}) {
    for (const Case& c : cases) {
        const Outcome o = test.Run(tool, c.args, c.input, env);
        EXPECT_EQ(o.rc, c.rc) << c.name << "\n" << o.out << o.err;
        const std::string& text = c.out ? o.out : o.err;
        EXPECT_NE(text.find(c.err), std::string::npos)
            << c.name << ": expected \"" << c.err << "\" in\n"
            << text;
    }
}

// The build supplies these paths. The file name of each is also the program name expected in its
// messages, so a renamed program must change both together.
const std::vector<std::string> kTools = {QO_TOOL_QOHOST, QO_TOOL_HTA_PACK, QO_TOOL_HTA_DUMP,
                                         QO_TOOL_ORVIK_REG, QO_TOOL_QOFORMS};

TEST_F(ToolsTest, EveryToolHasHelpVersionAndNamesABadOption) {
    for (const std::string& tool : kTools) {
        const std::string name = fs::path(tool).filename().string();
        SCOPED_TRACE(name);
        const Outcome help = Run(tool, {"--help"});
        EXPECT_EQ(help.rc, 0);
        // Two layouts are accepted: the program name on the same line as "Użycie:", or on the next
        // line indented by two spaces. Both must stand at the very start of the output.
        EXPECT_EQ(help.out.rfind("Użycie: " + name, 0) == 0 ||
                      help.out.rfind("Użycie:\n  " + name, 0) == 0,
                  true)
            << help.out;
        EXPECT_NE(help.out.find("Kody wyjścia: 0 zrobione"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        const Outcome version = Run(tool, {"--version"});
        EXPECT_EQ(version.rc, 0);
        // The whole output is compared, so a further line or a missing line break fails.
        // QO_PROJECT_VERSION must be a string literal, because it is joined to its neighbours at
        // compile time.
        EXPECT_EQ(version.out, name + " (QendroOrvikLib) " QO_PROJECT_VERSION "\n");
        const Outcome bad = Run(tool, {"--bez-sensu"});
        EXPECT_EQ(bad.rc, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err,
                  name + ": nieznana opcja „--bez-sensu”.\nOpis użycia: " + name + " --help\n");
    }
}

// The send window needs a screen: without one the wizard says so before it loads anything.
TEST_F(ToolsTest, QohostWizardWithoutADisplay) {
    // The command line and the files are good here, so the missing screen is a failed job with
    // code 1, not wrong usage.
    const Outcome o =
        Run(QO_TOOL_QOHOST,
            {"wizard", "--data", (kSample / "forms.ini").string(), "--digx", kSample.string()}, "",
            {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(o.rc, 1) << o.err;
    EXPECT_NE(o.err.find("okno wysyłki potrzebuje ekranu"), std::string::npos) << o.err;
    // This run keeps the display settings of the machine. The missing --data must give code 2
    // whether there is a screen or not.
    const Outcome noData = Run(QO_TOOL_QOHOST, {"wizard", "--digx", kSample.string()});
    EXPECT_EQ(noData.rc, 2) << noData.err;
    EXPECT_NE(noData.err.find("brak opcji --data"), std::string::npos) << noData.err;
}

TEST_F(ToolsTest, QohostCreate) {
    const std::string data = (kSample / "forms.ini").string(), digx = kSample.string();
    // The codes separate a wrong command line (2), a file, folder or library that cannot be used
    // (3) and a job that failed (1). /proc/self/clear_refs is write-only on Linux: it exists, yet
    // reading it fails even for root, which a file with its read permission removed would not
    // ensure. In the successful cases the report is looked for on standard error and the XML on
    // standard output.
    Check(*this, QO_TOOL_QOHOST,
          {
              {"no command", {}, 2, "brak polecenia: podaj create, send, status albo wizard."},
              {"unknown command", {"zrob"}, 2, "nieznane polecenie „zrob”"},
              {"no --data", {"create", "--digx", digx}, 2, "brak opcji --data"},
              {"no value",
               {"create", "--digx", digx, "--data"},
               2,
               "opcja „--data” wymaga wartości."},
              {"option of another command", {"create", "--ref", "X"}, 2, "nieznana opcja „--ref”"},
              {"report kind",
               {"create", "--data", data, "--digx", digx, "--report", "xml"},
               2,
               "nieznana postać raportu „xml”: podaj text albo html."},
              {"stray argument",
               {"create", "--data", data, "--digx", digx, "x"},
               2,
               "nadmiarowy argument „x”."},
              {"data is a folder",
               {"create", "--data", Path("folder"), "--digx", digx},
               3,
               "„" + Path("folder") + "” to folder, a potrzebny jest plik."},
              {"data missing",
               {"create", "--data", Path("brak.ini"), "--digx", digx},
               3,
               "nie ma pliku „" + Path("brak.ini") + "”. Sprawdź nazwę i ścieżkę."},
              {"data empty",
               {"create", "--data", Path("empty.ini"), "--digx", digx},
               3,
               "plik „" + Path("empty.ini") + "” jest pusty."},
              {"data unreadable",
               {"create", "--data", "/proc/self/clear_refs", "--digx", digx},
               3,
               "nie można odczytać pliku „/proc/self/clear_refs”."},
              {"definitions are a file",
               {"create", "--data", data, "--digx", data},
               3,
               "to plik, a potrzebny jest folder z definicjami .DIGX."},
              {"definitions missing",
               {"create", "--data", data, "--digx", Path("brak")},
               3,
               "nie ma folderu „" + Path("brak") + "”."},
              {"unknown form",
               {"create", "--data", data, "--digx", digx, "--id", "9999"},
               1,
               "qohost: Nie ma formularza o identyfikatorze 9999. Formularze w pliku „" + data +
                   "”: 2001."},
              {"schema not found",
               {"create", "--data", data, "--digx", Path("noschema"), "--id", "2001"},
               1,
               "nie znaleziono schematu „ZZ1.xsd” (http://example.org/orvik/zz1/ZZ1.xsd). "
               "Szukano w folderach: „" +
                   fs::path(QO_TOOL_QOHOST).parent_path().string() + "” (folder programu) i „" +
                   Path("noschema") + "” (folder --digx)"},
              {"library missing",
               {"create", "--data", data, "--digx", digx, "--lib", "/brak.so"},
               3,
               "nie znaleziono biblioteki. Szukano:\n  /brak.so\n"},
              {"library is no library",
               {"create", "--data", data, "--digx", digx, "--lib", data},
               3,
               "nie można wczytać biblioteki „" + data + "”"},
              // The report on a terminal is text with its Polish letters, the XML untouched.
              {"created",
               {"create", "--data", data, "--digx", digx, "--id", "2001"},
               0,
               "Dane XML:\n\n<Deklaracja><Naglowek><KodFormularza>ZZ-1</KodFormularza>"},
              {"created, XML",
               {"create", "--data", data, "--digx", digx, "--id", "2001"},
               0,
               "<P_1>Zażółć gęślą jaźń</P_1>",
               true},
              {"report as HTML",
               {"create", "--data", data, "--digx", digx, "--id", "2001", "--report", "html"},
               0,
               "<b>Dane XML:</b>"},
          });
    // Check can only prove that a text is present. This extra run proves that the text report has
    // no HTML tags left in it.
    const Outcome created =
        Run(QO_TOOL_QOHOST, {"create", "--data", data, "--digx", digx, "--id", "2001"});
    EXPECT_EQ(created.err.find("<b>"), std::string::npos) << created.err;
    EXPECT_NE(created.err.find("Zażółć gęślą jaźń"), std::string::npos) << created.err;
}

#ifdef QO_FAKE_ENGINE
// qohost send with the stand-in engine named in the user's hive; the engine is scripted through
// its environment.
TEST_F(ToolsTest, QohostSendTakesTheSecretFromAFileAndSaysWhySendingFailed) {
    fs::create_directories(dir / "engine");
    ::chmod((dir / "engine").c_str(), 0700);
    // The registry value written below holds only the folder, so the engine must lie in it under
    // this file name.
    fs::copy_file(QO_FAKE_ENGINE, dir / "engine/Zunk.dll");
    // The doubled backslashes are C++ escapes, so the file has single ones in the key. The folder
    // goes in as it is, which suits a Linux path without backslashes or quotes.
    WriteFile(dir / "engine.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\OrvikSD\\eNorbaPost]\r\n\"Path\"=\"" +
                  (dir / "engine").string() + "\"\r\n");
    // The user hive is placed under the configuration home that Run sets, and the later qohost
    // runs are given no hive option. ASSERT stops the test here, since without this entry the send
    // cases would fail for an unrelated reason.
    ASSERT_EQ(
        Run(QO_TOOL_ORVIK_REG, {"--user-hive", Path("config/OrvikSD/registry"), "--machine-hive",
                                Path("machine"), "import", Path("engine.reg")})
            .rc,
        0);
    WriteFile(dir / "auth.txt", "1234567890\n");
    const std::string data = (kSample / "forms.ini").string(), digx = kSample.string();
    const std::vector<std::string> send = {"send", "--data", data,     "--digx",      digx,
                                           "--id", "2001",   "--test", "--one-status"};
    // Copies the common options and appends those of one case, so `send` stays unchanged for the
    // next. "save without a form" spells out its own line because `send` already contains --id.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = send;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    Check(*this, QO_TOOL_QOHOST,
          {
              {"secret twice", with({"--auth", "x", "--auth-file", Path("auth.txt")}), 2,
               "podaj dane autoryzujące raz: --auth albo --auth-file."},
              {"save without a form",
               {"send", "--data", data, "--digx", digx, "--save", "x"},
               2,
               "--save zapisuje dane jednego formularza: podaj też --id."},
              {"secret file missing", with({"--auth-file", Path("brak.txt")}), 3,
               "nie ma pliku „" + Path("brak.txt") + "”."},
              {"secret from empty input", with({"--auth-file", "-"}), 3,
               "standardowe wejście jest puste."},
              {"secret on the command line works, with a warning", with({"--auth", "1234567890"}),
               0, "uwaga: dane autoryzujące z wiersza polecenia widzi każdy użytkownik"},
              {"sent, secret from a file", with({"--auth-file", Path("auth.txt")}), 0,
               "KONIEC wysyłania danych zeznania"},
              {"sent, secret from input", with({"--auth-file", "-"}), 0,
               "KONIEC wysyłania danych zeznania", false, "1234567890\n"},
              {"saved data cannot be written", with({"--save", Path("folder")}), 3,
               "„" + Path("folder") + "” to folder, a potrzebny jest plik."},
          });
    // An engine that takes the document and gives back neither reference nor status.
    Check(*this, QO_TOOL_QOHOST,
          {{"engine gave no reason", send, 1,
            "qohost: wysłanie nie jest możliwe: moduł wysyłki nie przyjął dokumentu i nie podał "
            "przyczyny"}},
          {"QO_FAKE_ENGINE=ref=;show=0"});
}
#endif

TEST_F(ToolsTest, QohostStatusNeedsAReference) {
    Check(*this, QO_TOOL_QOHOST,
          {{"no reference", {"status", "--test"}, 2, "brak opcji --ref z numerem referencyjnym."}});
}

// The two tables depend on each other: the last pack case writes the out.hta that the dump cases
// list and extract.
TEST_F(ToolsTest, HtaPackAndDump) {
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    // The two names differ only in case. They lie in separate folders so that both can exist on a
    // file system that ignores case, and still collide in the archive.
    WriteFile(dir / "a/Kody.xsd", "<a/>");
    WriteFile(dir / "b/KODY.XSD", "<b/>");
    // These letters exist in Windows-1250 and the Cyrillic ones below do not, so one name can be
    // packed and the other is refused. The empty content also gives the entry of size 0.
    WriteFile(dir / "a/Łódź.xsd", "");
    WriteFile(dir / "a/Ключ.xsd", "<c/>");
    Check(*this, QO_TOOL_HTA_PACK,
          {
              {"nothing to pack", {Path("out.hta")}, 2, "podaj archiwum i co najmniej jeden plik"},
              {"folder", {Path("out.hta"), Path("a")}, 3, "„" + Path("a") + "” to folder"},
              {"missing file", {Path("out.hta"), Path("a/brak.xsd")}, 3, "nie ma pliku"},
              {"name outside the code page",
               {Path("out.hta"), Path("a/Ключ.xsd")},
               1,
               "nazwy „Ключ.xsd” nie da się zapisać w stronie kodowej archiwum (Windows-1250)."},
              {"names that collide",
               {Path("out.hta"), Path("a/Kody.xsd"), Path("b/KODY.XSD")},
               1,
               "pliki „" + Path("a/Kody.xsd") + "” i „" + Path("b/KODY.XSD") +
                   "” dałyby w archiwum tę samą nazwę"},
              {"archive is a folder",
               {Path("folder"), Path("a/Kody.xsd")},
               3,
               "„" + Path("folder") + "” to folder"},
              {"packed, an empty entry too",
               {Path("out.hta"), Path("a/Kody.xsd"), Path("a/Łódź.xsd")},
               0,
               ""},
          });
    // In the listing, Kody.xsd starts at 5 and has the 4 bytes of "<a/>", so the next entry starts
    // at 5 + 4 = 9 and has size 0.
    Check(*this, QO_TOOL_HTA_DUMP,
          {
              {"no archive", {}, 2, "podaj archiwum HTA."},
              {"too many", {Path("out.hta"), Path("x")}, 2, "nadmiarowy argument „" + Path("x")},
              {"not an archive",
               {(kSample / "forms.ini").string()},
               1,
               "„" + (kSample / "forms.ini").string() + "” to nie jest archiwum HTA."},
              {"missing", {Path("brak.hta")}, 3, "nie ma pliku"},
              {"folder", {Path("folder")}, 3, "to folder"},
              {"listed with its columns",
               {Path("out.hta")},
               0,
               "początek\trozmiar\tnazwa\n5\t4\tKody.xsd\n9\t0\tŁódź.xsd\n",
               true},
              {"extracted", {"-x", Path("out.hta"), Path("x")}, 0, ""},
          });
    EXPECT_EQ(ReadFile(dir / "x/Kody.xsd"), "<a/>");
}

TEST_F(ToolsTest, OrvikReg) {
    // Both hives lie in the scratch folder, and no case here imports successfully, so "no such
    // key" is asked of hives that were never filled.
    const std::vector<std::string> hives = {"--user-hive", Path("u"), "--machine-hive", Path("m")};
    // The hive options come before the command, so the tool has to find its command among the
    // positional arguments, not at a fixed place.
    auto with = [&](std::vector<std::string> rest) {
        std::vector<std::string> args = hives;
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    };
    // A file that was read but is not a registry file gives 1, while one that cannot be read gives
    // 3. A key under another root is a wrong argument and gives 2.
    Check(*this, QO_TOOL_ORVIK_REG,
          {
              {"no command", with({}), 2, "brak polecenia: podaj import, export albo query."},
              {"unknown command", with({"kasuj"}), 2, "nieznane polecenie „kasuj”"},
              {"import without a file", with({"import"}), 2, "przyjmuje jeden plik .reg."},
              {"import missing", with({"import", Path("brak.reg")}), 3, "nie ma pliku"},
              {"import folder", with({"import", Path("folder")}), 3, "to folder"},
              {"import no registry file", with({"import", (kSample / "forms.ini").string()}), 1,
               ":1: to nie jest plik rejestru"},
              {"other root", with({"query", "HKEY_USERS\\X"}), 2,
               "klucz „HKEY_USERS\\X” musi zaczynać się od HKEY_CURRENT_USER\\ albo "
               "HKEY_LOCAL_MACHINE\\."},
              {"no such key", with({"query", "HKEY_CURRENT_USER\\Brak"}), 1,
               "nie ma klucza „HKEY_CURRENT_USER\\Brak”."},
          });
}

TEST_F(ToolsTest, Qoforms) {
    // The listing is the tool's result and goes to standard output, hence the `true`; the failures
    // are looked for on standard error.
    Check(*this, QO_TOOL_QOFORMS,
          {
              {"no file", {}, 2, "podaj jeden plik danych."},
              {"missing", {Path("brak.ini")}, 3, "nie ma pliku"},
              {"folder", {Path("folder")}, 3, "to folder"},
              {"empty", {Path("empty.ini")}, 3, "jest pusty"},
              {"printed",
               {(kSample / "forms.ini").string()},
               0,
               "Plik: " + (kSample / "forms.ini").string(),
               true},
          });
}

}  // namespace
