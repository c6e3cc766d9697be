// hta-pack OUT.hta FILE...: packs the files into an HTA archive, each entry named by its file's
// name (without folders), in the order given.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

#include "platform/codepage.h"
#include "platform/text_case.h"

namespace {

int Fail(const std::string& message) {
    std::cerr << "hta-pack: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Fail("usage: hta-pack OUT.hta FILE...");
    std::string archive = "HTA01", directory;
    std::set<std::string> seen;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        const std::string name = path.filename().string();
        // Lookups ignore case, so names differing only in case would hide one another.
        if (!seen.insert(qo::platform::AnsiUpperCase(name)).second)
            return Fail("two files named " + name);
        if (name.find_first_of("=\r\n") != std::string::npos)
            return Fail("a name may not hold '=' or a line break: " + name);
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fail("cannot read " + path.string());
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        directory += qo::platform::Utf8ToCp1250(name) + "=" + std::to_string(archive.size()) + "," +
                     std::to_string(bytes.size()) + "\r\n";
        archive += bytes;
    }
    if (directory.size() > 999999) return Fail("directory too long");
    char length[8];
    std::snprintf(length, sizeof length, "%06zu", directory.size());
    archive += directory;
    archive += length;

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    out.close();
    if (!out) return Fail(std::string("cannot write ") + argv[1]);
    return 0;
}
