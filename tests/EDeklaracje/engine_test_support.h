/*
 * Writes service addresses into the registry settings that the engine reads, so that tests can
 * lead its requests to a local server.
 */
#pragma once

#include <string>

#include "EDeklaracje/service_settings.h"
#include "lib/registry.h"
#include "platform/registry_types.h"
#include "tests/support/temp_registry.h"

namespace qo::edeklaracje::test {

// Points the four service hosts at the given ones in the user's hive ("" leaves one unset).
inline void SetServiceHosts(const std::string& bramka, const std::string& bramkaTest,
                            const std::string& ubd, const std::string& ubdTest) {
    lib::TRegistry registry;
    registry.SetRootKey(platform::HKEY_CURRENT_USER);
    // ASSERT_TRUE returns from this helper only; the calling test goes on with its hosts unset.
    ASSERT_TRUE(registry.OpenKey(ServicesKey, true));
    const std::pair<const char*, const std::string*> values[] = {{"HostBramka", &bramka},
                                                                 {"HostBramkaTest", &bramkaTest},
                                                                 {"HostUBD", &ubd},
                                                                 {"HostUBDTest", &ubdTest}};
    // An empty value is skipped, not erased, so a host written by an earlier call stays as it was.
    for (const auto& [name, value] : values)
        if (!value->empty()) registry.WriteString(name, *value);
}

}  // namespace qo::edeklaracje::test
