// orvik-reg: an administrator's tool for the registry hives (hive rules, machine-wide defaults).
//   orvik-reg [--user-hive DIR] [--machine-hive DIR] import FILE.reg
//   orvik-reg [--user-hive DIR] [--machine-hive DIR] export KEY
//   orvik-reg [--user-hive DIR] [--machine-hive DIR] query KEY [VALUE]
// KEY is HKEY_CURRENT_USER\... or HKEY_LOCAL_MACHINE\...; query reads as the library does,
// with the hive rules applied, and names the hive that answered.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/registry.h"
#include "platform/reg_file.h"
#include "platform/registry_hive.h"
#include "platform/registry_store.h"
#include "tools/cli/cli.h"

namespace {

using namespace qo;
using platform::HiveDatabase;

const tools::ToolInfo kTool = {
    "orvik-reg",
    "Użycie: orvik-reg [--user-hive FOLDER] [--machine-hive FOLDER] import PLIK.reg\n"
    "        orvik-reg [--user-hive FOLDER] [--machine-hive FOLDER] export KLUCZ\n"
    "        orvik-reg [--user-hive FOLDER] [--machine-hive FOLDER] query KLUCZ [WARTOŚĆ]\n"
    "Narzędzie administratora gałęzi rejestru biblioteki. KLUCZ zaczyna się od\n"
    "HKEY_CURRENT_USER\\ albo HKEY_LOCAL_MACHINE\\. Plik .reg może być w formacie\n"
    "REGEDIT5 (UTF-16 ze znacznikiem BOM albo UTF-8) lub REGEDIT4 (Windows-1250).\n"
    "\n"
    "import   wczytuje plik .reg do gałęzi\n"
    "export   wypisuje klucz ze wszystkim, co pod nim, jako plik .reg (REGEDIT5, UTF-8)\n"
    "query    odczytuje wartości tak jak biblioteka, z regułami gałęzi, i podaje gałąź,\n"
    "         która odpowiedziała\n"
    "\n"
    "  --user-hive FOLDER     gałąź HKEY_CURRENT_USER w tym folderze\n"
    "  --machine-hive FOLDER  gałąź HKEY_LOCAL_MACHINE w tym folderze\n"
    "  --help, --version\n"
    "\n"
    "Kody wyjścia: 0 zrobione, 1 nie ma klucza albo wartości lub plik .reg jest błędny,\n"
    "2 błędne wywołanie, 3 nie można odczytać pliku.\n"};

int Usage(const std::string& message) { return tools::UsageError(kTool, message); }

int BadRoot(const std::string& key) {
    return Usage("klucz „" + key +
                 "” musi zaczynać się od HKEY_CURRENT_USER\\ albo HKEY_LOCAL_MACHINE\\.");
}

// The reader's reasons, for the person who wrote the file.
std::string RegFileReason(const std::string& reason) {
    static const std::pair<const char*, const char*> kReasons[] = {
        {"not a registry file",
         "to nie jest plik rejestru: pierwszy wiersz musi brzmieć „Windows Registry Editor "
         "Version 5.00” albo „REGEDIT4”"},
        {"unclosed key", "nazwa klucza bez zamykającego „]”"},
        {"unknown root key",
         "nieznany klucz główny (obsługiwane są HKEY_CURRENT_USER i HKEY_LOCAL_MACHINE)"},
        {"cannot delete key", "nie można usunąć klucza"},
        {"cannot create key", "nie można utworzyć klucza"},
        {"value outside a key", "wartość przed pierwszym kluczem"},
        {"bad value name", "błędna nazwa wartości"},
        {"missing =", "brak „=” po nazwie wartości"},
        {"bad string", "błędny tekst wartości"},
        {"bad dword", "błędna wartość dword"},
        {"bad hex", "błędna wartość hex"},
        {"bad hex type", "błędny rodzaj wartości hex"},
        {"unknown value kind", "nieznany rodzaj wartości"},
        {"cannot write value", "nie można zapisać wartości"},
        {"cannot save the hive", "nie można zapisać gałęzi rejestru"},
    };
    for (const auto& [english, polish] : kReasons)
        if (reason == english) return polish;
    return reason;
}

bool SplitKey(const std::string& full, std::string& root, std::string& path) {
    const std::size_t cut = full.find('\\');
    root = full.substr(0, cut);
    path = cut == std::string::npos ? "" : full.substr(cut + 1);
    return root == "HKEY_CURRENT_USER" || root == "HKEY_LOCAL_MACHINE";
}

std::unique_ptr<HiveDatabase> OpenForImport(const std::filesystem::path& folder, bool machine) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), machine ? 0755 : 0700);
    auto db = HiveDatabase::Open(folder, HiveDatabase::OpenMode::Create);
    if (db) ::chmod(HiveDatabase::FileIn(folder).c_str(), machine ? 0644 : 0600);
    return db;
}

int Import(const platform::RegistryConfig& config, const std::string& file) {
    std::string text;
    if (!tools::ReadUserFile(kTool, file, text)) return tools::kFileError;
    // Widened text is searched for in both encodings a .reg file comes in.
    auto mentions = [&](const std::string& root) {
        std::string wide;
        for (char c : root) wide += std::string{c, '\0'};
        return text.find(root) != std::string::npos || text.find(wide) != std::string::npos;
    };
    std::unique_ptr<HiveDatabase> user, machine;
    if (mentions("HKEY_CURRENT_USER")) user = OpenForImport(config.userHive, false);
    if (mentions("HKEY_LOCAL_MACHINE")) machine = OpenForImport(config.machineHive, true);
    const auto error = platform::ImportRegFile(text, user.get(), machine.get());
    if (error.line != 0 || !error.message.empty()) {
        return tools::Fail(kTool,
                           file + ":" + std::to_string(error.line) + ": " +
                               RegFileReason(error.message) +
                               ". Popraw plik i wczytaj go ponownie.",
                           tools::kJobFailed);
    }
    return 0;
}

int Export(const platform::RegistryConfig& config, const std::string& key) {
    std::string root, path;
    if (!SplitKey(key, root, path)) return BadRoot(key);
    auto db = HiveDatabase::Open(root == "HKEY_CURRENT_USER" ? config.userHive : config.machineHive,
                                 HiveDatabase::OpenMode::ReadOnly);
    if (!db)
        return tools::Fail(kTool, "gałąź " + root + " jest pusta albo nie można jej otworzyć.",
                           tools::kJobFailed);
    std::cout << platform::WriteRegFile(*db, root, path);
    return 0;
}

// The hive that answers a read of the value as the registry layer makes it.
std::string AnsweringHive(lib::TRegistry& reg, const std::string& path, const std::string& value) {
    const int mode = reg.GetRootKeyRule(path, value);
    lib::TRegistry machine(platform::KEY_READ);
    machine.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    const bool machineHasKey = machine.KeyExists(path.empty() ? "\\" : path);
    const std::string fromDefault = "HKEY_LOCAL_MACHINE" + path + "/default";
    if (mode == 3) return "HKEY_LOCAL_MACHINE";
    if (mode == 5) return machineHasKey ? "HKEY_LOCAL_MACHINE" : fromDefault;
    if (mode == 2 || mode == 4) {
        lib::TRegistry user;
        user.SetUseLocalMachine(false);
        if (user.OpenKeyReadOnly(path.empty() ? "\\" : path) && user.ValueExists(value))
            return "HKEY_CURRENT_USER";
        return mode == 4 && !machineHasKey ? fromDefault : "HKEY_LOCAL_MACHINE";
    }
    return "HKEY_CURRENT_USER";
}

int Query(const std::string& key, const std::vector<std::string>& values) {
    std::string root, path;
    if (!SplitKey(key, root, path)) return BadRoot(key);
    path = "\\" + path;
    while (path.size() > 1 && path.back() == '\\') path.pop_back();
    if (path == "\\") path.clear();
    lib::TRegistry reg(platform::KEY_READ);
    if (root == "HKEY_LOCAL_MACHINE") reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    const bool single = !values.empty();
    if (!reg.OpenKeyReadOnly(path.empty() ? "\\" : path, single ? values[0] : "")) {
        return tools::Fail(kTool, "nie ma klucza „" + key + "”.", tools::kJobFailed);
    }
    std::vector<std::string> names = values;
    if (!single) reg.GetValueNames(names);
    int status = 0;
    for (const auto& name : names) {
        if (!reg.ValueExists(name)) {
            status = tools::Fail(kTool, "nie ma wartości „" + name + "” w kluczu „" + key + "”.",
                                 tools::kJobFailed);
            continue;
        }
        const std::string hive =
            root == "HKEY_LOCAL_MACHINE" ? root : AnsweringHive(reg, path, name);
        std::cout << (name.empty() ? "@" : name) << "=" << reg.GetDataAsString(name, true) << "\t"
                  << hive << "\n";
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    int rc = tools::kDone;
    if (tools::StandardOption(kTool, argc, argv, rc)) return rc;
    tools::ParsedArgs args;
    if (!tools::ParseArgs(kTool, argc, argv, 1, {{"--user-hive", true}, {"--machine-hive", true}},
                          args, rc))
        return rc;
    platform::RegistryConfig config = platform::RegistryConfig::Default();
    if (args.Has("--user-hive")) config.userHive = args.Value("--user-hive");
    if (args.Has("--machine-hive")) config.machineHive = args.Value("--machine-hive");
    if (args.positional.empty()) return Usage("brak polecenia: podaj import, export albo query.");
    const std::string command = args.positional[0];
    const std::vector<std::string> rest(args.positional.begin() + 1, args.positional.end());
    try {
        if (command == "import" && rest.size() == 1) return Import(config, rest[0]);
        if (command == "export" && rest.size() == 1) return Export(config, rest[0]);
        if (command == "query" && (rest.size() == 1 || rest.size() == 2)) {
            config.machineReadOnly = true;
            platform::RegistryStore::Instance().Configure(config);
            return Query(rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
        }
    } catch (const std::exception& e) {
        return tools::Fail(kTool, e.what(), tools::kJobFailed);
    }
    if (command != "import" && command != "export" && command != "query")
        return Usage("nieznane polecenie „" + command + "”: podaj import, export albo query.");
    return Usage("polecenie " + command + " przyjmuje " +
                 (command == "query"    ? "klucz i najwyżej jedną nazwę wartości."
                  : command == "import" ? "jeden plik .reg."
                                        : "jeden klucz."));
}
