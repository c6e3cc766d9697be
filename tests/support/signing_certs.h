#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/cert_store.h"
#include "platform/openssl_handles.h"

namespace qo::test {

// A signer's certificate as a test wants it; empty fields are left out.
struct SignerSpec {
    std::vector<std::pair<std::string, std::string>> subject = {{"CN", "Jan Testowy"}};
    long validFromDays = -1;  // relative to now
    long validToDays = 365;
    bool criticalPolicies = false;
    bool qcStatements = false;
    std::string subjectAltName;  // e.g. "email:jan@example.pl"
};

// A certificate with its RSA key.
struct SigningCert {
    platform::X509Ptr cert;
    platform::EvpPkeyPtr key;
    std::string CertPem() const;
    // The key as PKCS#12 (with the certificate) or as an encrypted PEM file.
    std::string Pkcs12(const std::string& passphrase, const std::string& friendlyName = {}) const;
    std::string EncryptedKeyPem(const std::string& passphrase) const;
};

// A CA of the test (RSA 2048, SHA-256) that issues signer certificates.
class SigningCA {
public:
    explicit SigningCA(const std::vector<std::pair<std::string, std::string>>& subject = {
                           {"CN", "Testowe CA podpisu"}, {"O", "Testy"}});
    const SigningCert& Root() const { return root_; }
    SigningCert Issue(const SignerSpec& spec) const;
    static SigningCert SelfSigned(const SignerSpec& spec);

private:
    SigningCert root_;
};

// The user and machine stores in a fresh temporary folder for the length of a test, no system
// anchors; the stores of the process come back afterwards.
class TempCertStores {
public:
    TempCertStores();
    ~TempCertStores();
    TempCertStores(const TempCertStores&) = delete;
    TempCertStores& operator=(const TempCertStores&) = delete;

    std::filesystem::path User() const { return root_ / "user"; }
    std::filesystem::path Machine() const { return root_ / "machine"; }
    // Puts the CA's certificate into the user's Root store.
    void Trust(const SigningCert& ca) const;
    // A MY entry with a PKCS#12 key; returns its id.
    std::string AddWithPkcs12(const SigningCert& c, const std::string& passphrase,
                              const std::string& friendlyName = {}) const;

private:
    std::filesystem::path root_;
    platform::CertStoreConfig saved_;
};

}  // namespace qo::test
