#include "platform/cert_folders.h"

namespace qo::platform {

CertFolderConfig CertFolderConfig::Default() { return {}; }
void ConfigureCertFolders(const CertFolderConfig&) {}
CertFolderConfig CertFolders() { return {}; }
std::vector<X509Ptr> ReadCertificateFolder(const std::filesystem::path&) { return {}; }
std::vector<X509Ptr> ReadStoreCertificates(std::string_view) { return {}; }

}  // namespace qo::platform
