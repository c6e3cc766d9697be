#pragma once

#include <functional>

namespace qo::platform {

// Whether the machine has an active network connection: an interface other than loopback that
// is up, running and has an address.
bool InternetConnected();

// Replaces the answer of InternetConnected (tests); an empty function restores the system's.
void SetInternetStateSource(std::function<bool()> source);

}  // namespace qo::platform
