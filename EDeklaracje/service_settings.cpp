/*
 * Builds a service address from a host name in the current user's registry: ServiceHost reads and
 * filters the name again on each call, and ServiceURL puts the scheme and path around it.
 */
#include "EDeklaracje/service_settings.h"

#include <exception>

#include "lib/registry.h"
#include "platform/registry_types.h"
#include "platform/text_trim.h"

namespace qo::edeklaracje {

std::string ServiceHost(bool UBD, bool Test) {
    const char* name =
        UBD ? (Test ? "HostUBDTest" : "HostUBD") : (Test ? "HostBramkaTest" : "HostBramka");
    std::string host;
    try {
        lib::TRegistry registry(platform::KEY_READ);
        registry.SetRootKey(platform::HKEY_CURRENT_USER);
        if (registry.OpenKeyReadOnly(ServicesKey, name) && registry.ValueExists(name))
            host = platform::Trim(registry.ReadString(name));
    } catch (const std::exception&) {
        // A failed registry read counts as an unset host, so the default below can still apply.
        host.clear();
    }
    // Only a host name with an optional port: anything else would redirect the path.
    if (host.find_first_of("/?#@ \\") != std::string::npos) host.clear();
    // Runs after the filter, so a rejected gateway name such as "host/x" also falls back to the
    // default.
    if (host.empty() && !UBD) host = Test ? DefaultHostBramkaTest : DefaultHostBramka;
    return host;
}

std::string ServiceURL(bool UBD, bool Test) {
    const std::string host = ServiceHost(UBD, Test);
    return host.empty() ? std::string() : "https://" + host + ServicePath;
}

}  // namespace qo::edeklaracje
