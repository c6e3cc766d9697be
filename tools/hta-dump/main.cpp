// hta-dump ARCHIVE: lists the entries with their offsets and sizes.
// hta-dump -x ARCHIVE [DIR]: extracts every entry byte for byte into DIR (default: the current
// folder). A Z4Y-wrapped archive is read too.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "lib/hta_file.h"
#include "tools/cli/cli.h"

namespace {

using namespace qo::tools;

const ToolInfo kTool = {
    "hta-dump",
    "Użycie: hta-dump ARCHIWUM\n"
    "        hta-dump -x ARCHIWUM [FOLDER]\n"
    "Bez -x wypisuje wpisy archiwum HTA: początek, rozmiar i nazwę każdego. Z -x wypakowuje\n"
    "wszystkie wpisy bajt w bajt do folderu (domyślnie bieżącego). Czyta też archiwum\n"
    "zapisane w kontenerze Z4Y.\n"
    "\n"
    "  -x                 wypakuj wpisy\n"
    "  --help, --version\n"
    "\n"
    "Kody wyjścia: 0 zrobione, 1 to nie jest archiwum HTA albo jest uszkodzone,\n"
    "2 błędne wywołanie, 3 nie można odczytać albo zapisać pliku.\n"};

bool ParseNumber(std::string_view text, std::size_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The entry's place in the folder; names with "\" go into subfolders, and none may leave it.
bool EntryPath(const std::filesystem::path& dir, std::string name, std::filesystem::path& out) {
    for (char& c : name)
        if (c == '\\') c = '/';
    const std::filesystem::path relative = std::filesystem::path(name).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return false;
    out = dir / relative;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int rc = kDone;
    if (StandardOption(kTool, argc, argv, rc)) return rc;
    ParsedArgs args;
    if (!ParseArgs(kTool, argc, argv, 1, {{"-x", false}}, args, rc)) return rc;
    const bool extract = args.Has("-x");
    if (args.positional.empty()) return UsageError(kTool, "podaj archiwum HTA.");
    if (args.positional.size() > (extract ? 2u : 1u))
        return UsageError(kTool, "nadmiarowy argument „" + args.positional.back() + "”.");
    const std::string& file = args.positional[0];
    const std::filesystem::path dir = args.positional.size() > 1 ? args.positional[1] : ".";

    std::string bytes;
    if (!ReadUserFile(kTool, file, bytes)) return kFileError;
    qo::lib::tHTAFile hta;
    try {
        std::istringstream stream(bytes);
        hta.LoadFromStream(&stream);
    } catch (const std::exception& e) {
        if (bytes.compare(0, 6, "\xFF\xFF\xFFZ4Y") == 0)
            return Fail(kTool,
                        "„" + file + "”: kontener Z4Y z archiwum jest uszkodzony: " + e.what(),
                        kJobFailed);
        return Fail(kTool, "„" + file + "” to nie jest archiwum HTA.", kJobFailed);
    }
    const std::string_view archive = *hta.HTAStream;
    if (!extract) std::cout << "początek\trozmiar\tnazwa\n";
    for (int i = 0; i < hta.HTAList->Count(); ++i) {
        const std::string name = hta.HTAList->Names(i);
        const std::string value = hta.HTAList->ValueFromIndex(i);
        const std::size_t comma = value.find(',');
        std::size_t offset = 0, size = 0;
        if (comma == std::string::npos || !ParseNumber(value.substr(0, comma), offset) ||
            !ParseNumber(value.substr(comma + 1), size) || offset > archive.size() ||
            size > archive.size() - offset) {
            rc = Fail(kTool, "uszkodzony wiersz spisu archiwum: " + (*hta.HTAList)[i], kJobFailed);
            continue;
        }
        if (!extract) {
            std::cout << offset << "\t" << size << "\t" << name << "\n";
            continue;
        }
        std::filesystem::path path;
        if (!EntryPath(dir, name, path)) {
            rc = Fail(kTool, "nazwa wpisu wychodzi poza folder, pominięto: " + name, kJobFailed);
            continue;
        }
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!WriteUserFile(kTool, path.string(), archive.substr(offset, size))) rc = kFileError;
    }
    return rc;
}
