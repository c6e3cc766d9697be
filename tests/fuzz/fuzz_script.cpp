// Feeds arbitrary text to the script lexer and parser: any input must end in a unit or a
// CompileError, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formmodel/script/parser.h"
#include "formmodel/script/script_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Half of the inputs are wrapped the way the binding wraps script texts, so the fuzzer
    // reaches function bodies without having to find the unit header first.
    if (data[0] & 1) text = "unit MainUnit;\n" + text + "\nend.";
    try {
        qo::formmodel::script::ParseUnit(text, "MainUnit");
    } catch (const qo::formmodel::script::CompileError&) {
    }
    return 0;
}
