#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/cert_store.h"
#include "platform/openssl_handles.h"

namespace qo::platform {

// The folders of the certificate stores as the HTTPS client sees them: the user's and the
// machine's root folders of platform/cert_store.h, under the same checks.
struct CertFolderConfig {
    std::filesystem::path user;     // $XDG_CONFIG_HOME/OrvikSD/certs
    std::filesystem::path machine;  // /etc/OrvikSD/certs

    static CertFolderConfig Default();
};

// Process-wide; tests point both folders at temporary ones.
void ConfigureCertFolders(const CertFolderConfig& config);
CertFolderConfig CertFolders();

// The certificates of one store name: the user's folder first, then the machine's. A folder the
// store refuses (open to others) gives none.
std::vector<X509Ptr> ReadStoreCertificates(std::string_view storeName);

}  // namespace qo::platform
