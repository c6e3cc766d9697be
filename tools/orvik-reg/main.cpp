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

namespace {

using namespace qo;
using platform::HiveDatabase;

int Usage() {
    std::cerr << "usage: orvik-reg [--user-hive DIR] [--machine-hive DIR] import FILE.reg\n"
                 "       orvik-reg [--user-hive DIR] [--machine-hive DIR] export KEY\n"
                 "       orvik-reg [--user-hive DIR] [--machine-hive DIR] query KEY [VALUE]\n";
    return 2;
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
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "orvik-reg: cannot read " << file << "\n";
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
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
        std::cerr << "orvik-reg: " << file << ":" << error.line << ": " << error.message << "\n";
        return 1;
    }
    return 0;
}

int Export(const platform::RegistryConfig& config, const std::string& key) {
    std::string root, path;
    if (!SplitKey(key, root, path)) return Usage();
    auto db = HiveDatabase::Open(root == "HKEY_CURRENT_USER" ? config.userHive : config.machineHive,
                                 HiveDatabase::OpenMode::ReadOnly);
    if (!db) {
        std::cerr << "orvik-reg: no hive for " << root << "\n";
        return 1;
    }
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
    if (!SplitKey(key, root, path)) return Usage();
    path = "\\" + path;
    while (path.size() > 1 && path.back() == '\\') path.pop_back();
    if (path == "\\") path.clear();
    lib::TRegistry reg(platform::KEY_READ);
    if (root == "HKEY_LOCAL_MACHINE") reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    const bool single = !values.empty();
    if (!reg.OpenKeyReadOnly(path.empty() ? "\\" : path, single ? values[0] : "")) {
        std::cerr << "orvik-reg: key not found: " << key << "\n";
        return 1;
    }
    std::vector<std::string> names = values;
    if (!single) reg.GetValueNames(names);
    int status = 0;
    for (const auto& name : names) {
        if (!reg.ValueExists(name)) {
            std::cerr << "orvik-reg: value not found: " << name << "\n";
            status = 1;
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
    platform::RegistryConfig config = platform::RegistryConfig::Default();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t i = 0;
    while (i + 1 < args.size() && args[i].rfind("--", 0) == 0) {
        if (args[i] == "--user-hive") {
            config.userHive = args[i + 1];
        } else if (args[i] == "--machine-hive") {
            config.machineHive = args[i + 1];
        } else {
            return Usage();
        }
        i += 2;
    }
    if (i >= args.size()) return Usage();
    const std::string command = args[i++];
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    try {
        if (command == "import" && rest.size() == 1) return Import(config, rest[0]);
        if (command == "export" && rest.size() == 1) return Export(config, rest[0]);
        if (command == "query" && (rest.size() == 1 || rest.size() == 2)) {
            config.machineReadOnly = true;
            platform::RegistryStore::Instance().Configure(config);
            return Query(rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
        }
    } catch (const std::exception& e) {
        std::cerr << "orvik-reg: " << e.what() << "\n";
        return 1;
    }
    return Usage();
}
