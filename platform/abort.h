#pragma once

#include <exception>

namespace qo::platform {

// The silent abort: it ends an operation like any exception, but no error box reports it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace qo::platform
