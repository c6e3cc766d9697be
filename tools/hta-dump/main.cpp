// hta-dump ARCHIVE: lists the entries with their offsets and sizes.
// hta-dump -x ARCHIVE [DIR]: extracts every entry byte for byte into DIR (default: the current
// folder). A Z4Y-wrapped archive is read too.
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "lib/hta_file.h"

namespace {

int Fail(const std::string& message) {
    std::cerr << "hta-dump: " << message << "\n";
    return 1;
}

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
    const bool extract = argc >= 2 && std::string_view(argv[1]) == "-x";
    const int first = extract ? 2 : 1;
    if (argc <= first || argc > first + (extract ? 2 : 1))
        return Fail("usage: hta-dump ARCHIVE | hta-dump -x ARCHIVE [DIR]");
    const std::filesystem::path dir = argc > first + 1 ? argv[first + 1] : ".";

    qo::lib::tHTAFile hta;
    try {
        hta.LoadFromFile(argv[first]);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    const std::string_view archive = *hta.HTAStream;
    int result = 0;
    for (int i = 0; i < hta.HTAList->Count(); ++i) {
        const std::string name = hta.HTAList->Names(i);
        const std::string value = hta.HTAList->ValueFromIndex(i);
        const std::size_t comma = value.find(',');
        std::size_t offset = 0, size = 0;
        if (comma == std::string::npos || !ParseNumber(value.substr(0, comma), offset) ||
            !ParseNumber(value.substr(comma + 1), size) || offset > archive.size() ||
            size > archive.size() - offset) {
            result = Fail("damaged directory line: " + (*hta.HTAList)[i]);
            continue;
        }
        if (!extract) {
            std::cout << offset << "\t" << size << "\t" << name << "\n";
            continue;
        }
        std::filesystem::path path;
        if (!EntryPath(dir, name, path)) {
            result = Fail("entry name leaves the folder: " + name);
            continue;
        }
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(archive.data() + offset, static_cast<std::streamsize>(size));
        out.close();
        if (!out) result = Fail("cannot write " + path.string());
    }
    return result;
}
