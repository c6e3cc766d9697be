// hta-pack OUT.hta FILE...: packs the files into an HTA archive, each entry named by its file's
// name (without folders), in the order given.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/codepage.h"
#include "platform/text_case.h"
#include "tools/cli/cli.h"

namespace {

using namespace qo::tools;

const ToolInfo kTool = {
    "hta-pack",
    "Użycie: hta-pack ARCHIWUM.hta PLIK...\n"
    "Pakuje pliki do archiwum HTA w podanej kolejności; każdy wpis nosi nazwę swojego pliku\n"
    "(bez folderów). Nazwy muszą dać się zapisać w stronie kodowej Windows-1250 i nie mogą\n"
    "różnić się tylko wielkością liter.\n"
    "\n"
    "  --help, --version\n"
    "\n"
    "Kody wyjścia: 0 zrobione, 1 pliku nie da się spakować, 2 błędne wywołanie,\n"
    "3 nie można odczytać albo zapisać pliku.\n"};

constexpr std::size_t kMaxName = 255;

}  // namespace

int main(int argc, char** argv) {
    int rc = kDone;
    if (StandardOption(kTool, argc, argv, rc)) return rc;
    ParsedArgs args;
    if (!ParseArgs(kTool, argc, argv, 1, {}, args, rc)) return rc;
    if (args.positional.size() < 2)
        return UsageError(kTool, "podaj archiwum i co najmniej jeden plik do spakowania.");

    std::string archive = "HTA01", directory;
    std::map<std::string, std::string> seen;  // lookups ignore case: upper-cased name -> file
    for (std::size_t i = 1; i < args.positional.size(); ++i) {
        const std::string& file = args.positional[i];
        const std::string name = std::filesystem::path(file).filename().string();
        const std::string stored = qo::platform::Utf8ToCp1250(name);
        if (qo::platform::Cp1250ToUtf8(stored) != name)
            return Fail(kTool,
                        "nazwy „" + name +
                            "” nie da się zapisać w stronie kodowej archiwum (Windows-1250). "
                            "Zmień nazwę pliku.",
                        kJobFailed);
        if (name.find_first_of("=\r\n") != std::string::npos)
            return Fail(kTool,
                        "nazwa „" + name + "” zawiera „=” albo koniec wiersza. Zmień nazwę pliku.",
                        kJobFailed);
        if (stored.size() > kMaxName)
            return Fail(kTool, "nazwa „" + name + "” jest dłuższa niż 255 znaków.", kJobFailed);
        const auto [at, added] = seen.emplace(qo::platform::AnsiUpperCase(name), file);
        if (!added)
            return Fail(kTool,
                        "pliki „" + at->second + "” i „" + file +
                            "” dałyby w archiwum tę samą nazwę (wielkość liter się nie liczy). "
                            "Zmień nazwę jednego z nich.",
                        kJobFailed);
        std::string bytes;
        if (!ReadUserFile(kTool, file, bytes, true)) return kFileError;
        directory += stored + "=" + std::to_string(archive.size()) + "," +
                     std::to_string(bytes.size()) + "\r\n";
        archive += bytes;
    }
    if (directory.size() > 999999)
        return Fail(kTool, "spis archiwum przekracza 999999 bajtów: spakuj mniej plików.",
                    kJobFailed);
    char length[8];
    std::snprintf(length, sizeof length, "%06zu", directory.size());
    archive += directory;
    archive += length;
    return WriteUserFile(kTool, args.positional[0], archive) ? kDone : kFileError;
}
