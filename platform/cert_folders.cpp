#include "platform/cert_folders.h"

namespace qo::platform {

CertFolderConfig CertFolderConfig::Default() {
    const CertStoreConfig stores = CertStoreConfig::Default();
    return {stores.userRoot, stores.machineRoot};
}

void ConfigureCertFolders(const CertFolderConfig& config) {
    CertStoreConfig stores = CertStoreSettings();
    stores.userRoot = config.user;
    stores.machineRoot = config.machine;
    ConfigureCertStores(stores);
}

CertFolderConfig CertFolders() {
    const CertStoreConfig stores = CertStoreSettings();
    return {stores.userRoot, stores.machineRoot};
}

std::vector<X509Ptr> ReadStoreCertificates(std::string_view storeName) {
    std::vector<X509Ptr> certs;
    for (CertStoreAccess access : {CertStoreAccess::CurrentUser, CertStoreAccess::LocalMachine}) {
        try {
            for (X509Ptr& cert : ReadStoreCertificates(access, storeName))
                certs.push_back(std::move(cert));
        } catch (const CertStoreError&) {
            // A store open to others holds no anchors.
        }
    }
    return certs;
}

}  // namespace qo::platform
