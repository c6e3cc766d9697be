#pragma once

#include <cstdint>

namespace qo::edeklaracje {

// The send threads wait in whole "seconds" of this many milliseconds (1000). Tests and
// benchmarks shorten it so that a run with its pauses and polling window stays short.
std::int64_t SendSecondMs();
void SetSendSecondMs(std::int64_t Ms);

}  // namespace qo::edeklaracje
