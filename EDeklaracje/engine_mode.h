#pragma once

#include <cstdint>

namespace qo::edeklaracje {

// How many documents the outbox window sends at once: one at a time in em_synapse and em_INDY
// (and any unknown value), up to MaxSendThreadCount in em_WSDL and em_SecureBB.
enum TEngineMode : std::uint8_t { em_synapse = 0, em_WSDL = 1, em_INDY = 2, em_SecureBB = 3 };

inline constexpr int MaxSendThreadCount = 15;

// Library-wide; starts as em_SecureBB.
std::uint8_t EngineMode();
void SetEngineMode(std::uint8_t Mode);

}  // namespace qo::edeklaracje
