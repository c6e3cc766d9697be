#include "EDeklaracje/engine_mode.h"

#include <atomic>

namespace qo::edeklaracje {

namespace {
// Read by the send threads.
std::atomic<std::uint8_t> mode{em_SecureBB};
}  // namespace

std::uint8_t EngineMode() { return mode.load(); }
void SetEngineMode(std::uint8_t Mode) { mode.store(Mode); }

}  // namespace qo::edeklaracje
