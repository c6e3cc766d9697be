#pragma once

#include <string>

namespace qo::lib {

// A name no other call in this process returns: the module handle in decimal, "-", the current
// date and time as a day number with 10 decimals, "-", a counter starting at 0.
std::string MakeUniqueName();

}  // namespace qo::lib
