#pragma once

#include <string_view>

namespace qo::edeklaracje {

// Puts the built-in CA certificate of that resource into the current user's own Root folder when
// it is not there yet, once per name and process; the first name handled tells the user first.
// Never fails: a missing resource or a refused write leaves things as they are.
void InstallRootCertificate(std::string_view ResourceName);
// Forgets the names handled so far (tests).
void ResetRootCertificateInstaller();

}  // namespace qo::edeklaracje
