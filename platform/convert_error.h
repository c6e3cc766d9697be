#pragma once

#include <stdexcept>
#include <string>

namespace qo::platform {

// A text that does not convert to the asked type (Delphi's EConvertError),
// e.g. "'abc' is not a valid floating point value".
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qo::platform
