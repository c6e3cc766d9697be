#pragma once

#include <stdexcept>
#include <string>

namespace qo::formmodel::script {

// A syntax error found while a unit is compiled; the message names the unit, line and column.
class CompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error raised while a script runs (by the interpreter, by `raise` or by a called function).
class RuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A run went past its step budget or its text size limit. A script's own try/except does not
// catch it: the run ends.
class LimitExceeded : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

// Ends a run without a message of its own (the caller has already recorded why), like Abort.
class SilentAbort : public std::runtime_error {
public:
    SilentAbort() : std::runtime_error("") {}
};

}  // namespace qo::formmodel::script
