#pragma once

#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace qo::platform {

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The folders of the certificate stores: one subfolder per store name (Root, CA, Disallowed,
// MY, ...) under the current user's folder and under the machine's.
struct CertFolderConfig {
    std::filesystem::path user;     // $XDG_CONFIG_HOME/OrvikSD/certs
    std::filesystem::path machine;  // /etc/OrvikSD/certs

    static CertFolderConfig Default();
};

// Process-wide; tests point both folders at temporary ones.
void ConfigureCertFolders(const CertFolderConfig& config);
CertFolderConfig CertFolders();

// Every certificate in the files of one folder (PEM, several per file, or DER). Files that
// hold no certificate are skipped; a missing folder gives none.
std::vector<X509Ptr> ReadCertificateFolder(const std::filesystem::path& folder);

// The certificates of one store name: the user's folder first, then the machine's.
std::vector<X509Ptr> ReadStoreCertificates(std::string_view storeName);

}  // namespace qo::platform
