#include "platform/cert_folders.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/registry_store.h"

namespace qo::platform {

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::mutex& ConfigLock() {
    static std::mutex lock;
    return lock;
}

CertFolderConfig& Config() {
    static CertFolderConfig config = CertFolderConfig::Default();
    return config;
}

std::vector<X509Ptr> CertificatesIn(const std::string& bytes) {
    std::vector<X509Ptr> certs;
    std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        certs.emplace_back(cert);
    if (certs.empty()) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        if (X509* cert = d2i_X509(nullptr, &data, static_cast<long>(bytes.size())))
            certs.emplace_back(cert);
    }
    // The PEM reader's end-of-data error stays on this thread's queue otherwise.
    ERR_clear_error();
    return certs;
}

}  // namespace

CertFolderConfig CertFolderConfig::Default() {
    // Beside the registry hives: $XDG_CONFIG_HOME/OrvikSD and /etc/OrvikSD.
    const RegistryConfig registry = RegistryConfig::Default();
    return {registry.userHive.parent_path() / "certs",
            registry.machineHive.parent_path() / "certs"};
}

void ConfigureCertFolders(const CertFolderConfig& config) {
    std::lock_guard lock(ConfigLock());
    Config() = config;
}

CertFolderConfig CertFolders() {
    std::lock_guard lock(ConfigLock());
    return Config();
}

std::vector<X509Ptr> ReadCertificateFolder(const std::filesystem::path& folder) {
    std::vector<X509Ptr> certs;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream file(it->path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        for (auto& cert : CertificatesIn(bytes)) certs.push_back(std::move(cert));
    }
    return certs;
}

std::vector<X509Ptr> ReadStoreCertificates(std::string_view storeName) {
    const CertFolderConfig config = CertFolders();
    std::vector<X509Ptr> certs;
    for (const auto& base : {config.user, config.machine}) {
        if (base.empty()) continue;
        for (auto& cert : ReadCertificateFolder(base / std::string(storeName)))
            certs.push_back(std::move(cert));
    }
    return certs;
}

}  // namespace qo::platform
