/*
 * Keeps the length of one waiting second in an atomic, at least 1 ms.
 */
#include "EDeklaracje/send_timing.h"

#include <atomic>

namespace qo::edeklaracje {

namespace {
std::atomic<std::int64_t> SecondMs{1000};
}

std::int64_t SendSecondMs() { return SecondMs.load(); }

void SetSendSecondMs(std::int64_t Ms) { SecondMs.store(Ms > 0 ? Ms : 1); }

}  // namespace qo::edeklaracje
