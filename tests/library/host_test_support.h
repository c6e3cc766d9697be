#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "include/QendroOrvikLib.h"
#include "library/bstr.h"

namespace qo::library {

// The sample a host tries first: its form data, definition and schema.
inline const std::filesystem::path kSample =
    std::filesystem::path(QO_SOURCE_DIR) / "tools/qohost/sample";

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A BSTR argument that frees itself.
struct Arg {
    explicit Arg(const std::string& text) : b(Utf8ToBstr(text)) {}
    ~Arg() { qo_SysFreeString(b); }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    QO_BSTR b;
};

// The text of a BSTR the library handed out, which is freed.
inline std::string Take(QO_BSTR& b) {
    std::string text = BstrToUtf8(b);
    qo_SysFreeString(b);
    b = nullptr;
    return text;
}

}  // namespace qo::library
