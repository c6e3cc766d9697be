#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "library/bstr.h"

namespace qo::test {

// A BSTR argument that frees itself.
struct Arg {
    explicit Arg(const std::string& text) : b(library::Utf8ToBstr(text)) {}
    ~Arg() { qo_SysFreeString(b); }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    QO_BSTR b;
};

// The text of a BSTR the library handed out, which is freed.
inline std::string Take(QO_BSTR& b) {
    std::string text = library::BstrToUtf8(b);
    qo_SysFreeString(b);
    b = nullptr;
    return text;
}

// A file's bytes.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qo::test
