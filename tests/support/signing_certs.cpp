/*
 * Builds X.509 certificates with OpenSSL for tests and swaps the process's certificate stores for
 * temporary ones. CA and signer certificates come from one routine, Make, which signs with the
 * issuer's key or, without an issuer, with the certificate's own. The export methods write into
 * memory BIOs and copy the bytes out. TempCertStores replaces the store settings on construction
 * and restores them on destruction, so entries belong in between.
 */
#include "tests/support/signing_certs.h"
#include "platform/x509_build.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

namespace qo::test {

namespace {

std::string BioText(BIO* bio) {
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes are copied while the BIO lives.
    // The explicit length keeps zero bytes in DER output such as PKCS#12.
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(n));
}

// A CA and its signers share this key too, so a signature check alone cannot tell which of them
// signed.
platform::EvpPkeyPtr NewRsaKey() {
    // One key per process keeps the tests quick; certificates differ by name and serial.
    static EVP_PKEY* shared = EVP_RSA_gen(2048);
    // Each returned handle gets its own reference; the static pointer keeps the first, so the key
    // outlives every handle.
    EVP_PKEY_up_ref(shared);
    return platform::EvpPkeyPtr(shared);
}

// Takes the extension value already DER-encoded. The OID must be in dotted form, because the 1
// passed to OBJ_txt2obj turns names off. X509_add_ext stores a copy, which is why the extension,
// octet string and OID are all freed here.
void AddRawExtension(X509* cert, const char* oidText, const std::string& der, bool critical) {
    ASN1_OBJECT* oid = OBJ_txt2obj(oidText, 1);
    ASN1_OCTET_STRING* data = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(data, reinterpret_cast<const unsigned char*>(der.data()),
                          static_cast<int>(der.size()));
    X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, oid, critical ? 1 : 0, data);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    ASN1_OCTET_STRING_free(data);
    ASN1_OBJECT_free(oid);
}

// certificatePolicies { policy 1.2.3.4 }
const std::string kPolicies("\x30\x07\x30\x05\x06\x03\x2A\x03\x04", 9);
// qcStatements { QcCompliance 0.4.0.1862.1.1 }
const std::string kQcStatements("\x30\x08\x30\x06\x06\x04\x04\x00\x8E\x46", 10);

SigningCert Make(const std::vector<std::pair<std::string, std::string>>& subject, long from,
                 long to, bool ca, const SignerSpec* spec, const SigningCert* issuer) {
    SigningCert out;
    out.key = NewRsaKey();
    out.cert.reset(X509_new());
    X509* cert = out.cert.get();
    // Days become seconds: the root's -1 and 3650 turn into -86400 and 315360000.
    platform::StartCertificate(cert, from * 86400L, to * 86400L);
    X509_NAME* name = X509_get_subject_name(cert);
    for (const auto& [field, value] : subject)
        X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1,
                                   0);
    // Without an issuer the certificate names itself, so its subject has to be complete before it
    // is copied as the issuer name.
    X509* issuerCert = issuer ? issuer->cert.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    X509_set_pubkey(cert, out.key.get());
    // "hash" is computed from the public key, so the key must be set first.
    platform::AddX509Extension(cert, issuerCert, NID_subject_key_identifier, "hash");
    if (ca) {
        platform::AddX509Extension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        platform::AddX509Extension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        platform::AddX509Extension(cert, issuerCert, NID_key_usage,
                                   "critical,digitalSignature,nonRepudiation");
        // Signer certificates carry policies whatever the spec says; the spec only decides whether
        // they are critical.
        AddRawExtension(cert, "2.5.29.32", kPolicies, spec && spec->criticalPolicies);
        if (spec && spec->qcStatements)
            AddRawExtension(cert, "1.3.6.1.5.5.7.1.3", kQcStatements, false);
        if (spec && !spec->subjectAltName.empty())
            platform::AddX509Extension(cert, issuerCert, NID_subject_alt_name,
                                       spec->subjectAltName);
    }
    // Signing comes last because the signature covers the names, dates, key and extensions; a
    // later change would invalidate it.
    X509_sign(cert, issuer ? issuer->key.get() : out.key.get(), EVP_sha256());
    return out;
}

}  // namespace

std::string SigningCert::CertPem() const {
    platform::BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert.get());
    return BioText(bio.get());
}

std::string SigningCert::Pkcs12(const std::string& passphrase,
                                const std::string& friendlyName) const {
    // An empty friendly name is passed as null, so no name attribute is written. The zeros leave
    // algorithms and iteration counts to the library's defaults.
    PKCS12* p12 =
        PKCS12_create(passphrase.c_str(), friendlyName.empty() ? nullptr : friendlyName.c_str(),
                      key.get(), cert.get(), nullptr, 0, 0, 0, 0, 0);
    platform::Pkcs12Ptr owned(p12);
    platform::BioPtr bio(BIO_new(BIO_s_mem()));
    i2d_PKCS12_bio(bio.get(), p12);
    return BioText(bio.get());
}

std::string SigningCert::EncryptedKeyPem(const std::string& passphrase) const {
    platform::BioPtr bio(BIO_new(BIO_s_mem()));
    // Passing the passphrase with its length means no callback has to ask for it.
    PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), EVP_aes_256_cbc(), passphrase.data(),
                                  static_cast<int>(passphrase.size()), nullptr, nullptr);
    return BioText(bio.get());
}

SigningCA::SigningCA(const std::vector<std::pair<std::string, std::string>>& subject)
    : root_(Make(subject, -1, 3650, true, nullptr, nullptr)) {}

SigningCert SigningCA::Issue(const SignerSpec& spec) const {
    return Make(spec.subject, spec.validFromDays, spec.validToDays, false, &spec, &root_);
}

// Gives the same extensions as Issue, without CA:TRUE, but with a null issuer.
SigningCert SigningCA::SelfSigned(const SignerSpec& spec) {
    return Make(spec.subject, spec.validFromDays, spec.validToDays, false, &spec, nullptr);
}

// The old settings are saved before anything can fail, and the new ones are applied last, so a
// throw on the way leaves the process's stores unchanged.
TempCertStores::TempCertStores() : saved_(platform::CertStoreSettings()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qo-stores-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    std::filesystem::create_directories(Machine());
    platform::CertStoreConfig config;
    config.userRoot = User();
    config.machineRoot = Machine();
    config.machineOwner = ::geteuid();
    config.systemAnchors = false;
    platform::ConfigureCertStores(config);
}

TempCertStores::~TempCertStores() {
    // Settings go back before the folder is deleted, so they never point at removed stores.
    // Deletion errors go into ec instead of being thrown from the destructor.
    platform::ConfigureCertStores(saved_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void TempCertStores::Trust(const SigningCert& ca) const {
    platform::AddToStore(platform::CertStoreAccess::CurrentUser, "Root",
                         platform::NewEntry::Certificate(ca.cert.get()));
}

std::string TempCertStores::AddWithPkcs12(const SigningCert& c, const std::string& passphrase,
                                          const std::string& friendlyName) const {
    platform::NewEntry entry;
    entry.cert = c.cert.get();
    entry.friendlyName = friendlyName;
    entry.keyKind = platform::KeyKind::Pkcs12;
    entry.keyBytes = c.Pkcs12(passphrase, friendlyName);
    return platform::AddToStore(platform::CertStoreAccess::CurrentUser, "MY", entry);
}

}  // namespace qo::test
