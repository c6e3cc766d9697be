#pragma once

// The ministry's document status codes and their texts.

#include <string>

namespace qo::peer {

std::string StatusText(int status);

}  // namespace qo::peer
