#pragma once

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

}  // namespace qo::test
