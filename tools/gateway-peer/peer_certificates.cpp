/*
 * Keeps a small certificate authority and a server certificate signed by it in one folder, and
 * returns the paths of the PEM files. EnsureCertificates reads what is there and makes new only
 * what is missing, unreadable or close to its end. A new authority forces a new server
 * certificate, because the old one was signed with the former key. New certificates get their key,
 * dates and subject first, then issuer and extensions, and are signed last, since the signature
 * covers all of these.
 */
#include "tools/gateway-peer/peer_certificates.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "platform/openssl_handles.h"
#include "platform/x509_build.h"

namespace qo::peer {
namespace {

using platform::EvpPkeyPtr;
using platform::X509Ptr;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("Nie można utworzyć certyfikatów bramki: " + what);
}

EvpPkeyPtr NewKey() {
    EvpPkeyPtr key(EVP_EC_gen("P-256"));
    if (!key) Fail("generowanie klucza");
    return key;
}

// The issuer stays unset here because it depends on who signs; the caller sets it, adds extensions
// and then calls Sign. Days are turned into seconds, so 825 becomes 71280000.
X509Ptr NewCertificate(const char* commonName, EVP_PKEY* key, long days) {
    X509Ptr cert(X509_new());
    if (!cert) Fail("nowy certyfikat");
    platform::StartCertificate(cert.get(), -3600, days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("PL"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Lokalna bramka testowa"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return cert;
}

void Sign(X509* cert, EVP_PKEY* key) {
    // X509_sign returns the length of the signature, not 1, and zero on failure.
    if (X509_sign(cert, key, EVP_sha256()) == 0) Fail("podpis certyfikatu");
}

FILE* OpenForWrite(const std::filesystem::path& path, mode_t mode) {
    // The mode given to open counts only when the file is created, so an old file is removed first
    // and its permissions do not carry over. O_EXCL then makes the open fail if something has
    // appeared at the path in between. The caller closes the returned stream.
    std::filesystem::remove(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) Fail("zapis pliku " + path.string());
    return ::fdopen(fd, "w");
}

void WriteCertificate(const std::filesystem::path& path, X509* cert) {
    FILE* f = OpenForWrite(path, 0644);
    // The result is kept until the file is closed, because Fail throws and would skip the fclose.
    bool ok = PEM_write_X509(f, cert) == 1;
    std::fclose(f);
    if (!ok) Fail("zapis pliku " + path.string());
}

void WriteKey(const std::filesystem::path& path, EVP_PKEY* key) {
    FILE* f = OpenForWrite(path, 0600);
    // No cipher is given, so the key is stored unencrypted and the server can load it without a
    // passphrase. The 0600 mode is what limits who can read it.
    bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    if (!ok) Fail("zapis pliku " + path.string());
}

// A missing file and one that does not parse both give null, which EnsureCertificates takes as a
// reason to make a new one.
X509Ptr ReadCertificate(const std::filesystem::path& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return nullptr;
    X509Ptr cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return cert;
}

EvpPkeyPtr ReadKey(const std::filesystem::path& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return nullptr;
    EvpPkeyPtr key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return key;
}

// True while the certificate stays valid for at least another day.
bool StillValid(X509* cert) {
    time_t tomorrow = std::time(nullptr) + 24 * 3600;
    // X509_cmp_time returns 0 when it cannot read the date, so such a certificate counts as no
    // longer valid.
    return X509_cmp_time(X509_get0_notAfter(cert), &tomorrow) > 0;
}

}  // namespace

PeerCertificates EnsureCertificates(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    PeerCertificates out{dir / "ca.pem", dir / "server.pem", dir / "server-key.pem"};
    const auto caKeyPath = dir / "ca-key.pem";

    X509Ptr ca = ReadCertificate(out.caCertificate);
    EvpPkeyPtr caKey = ReadKey(caKeyPath);
    // StillValid needs a certificate, so the null tests have to stand before it.
    bool newCa = !ca || !caKey || !StillValid(ca.get());
    if (newCa) {
        caKey = NewKey();
        ca = NewCertificate("Lokalna bramka testowa CA", caKey.get(), 3650);
        // The authority signs itself, so its issuer is its own subject, and it is passed as both
        // subject and issuer for the extensions.
        X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
        platform::AddX509Extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
        platform::AddX509Extension(ca.get(), ca.get(), NID_key_usage,
                                   "critical,keyCertSign,cRLSign");
        // The server certificate's "keyid:always" copies this identifier from the authority, so it
        // must be in place by then.
        platform::AddX509Extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
        Sign(ca.get(), caKey.get());
        WriteKey(caKeyPath, caKey.get());
        WriteCertificate(out.caCertificate, ca.get());
    }

    X509Ptr server = ReadCertificate(out.serverCertificate);
    if (newCa || !server || !StillValid(server.get()) || !ReadKey(out.serverKey)) {
        EvpPkeyPtr key = NewKey();
        server = NewCertificate("127.0.0.1", key.get(), 825);
        X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
        platform::AddX509Extension(server.get(), ca.get(), NID_basic_constraints,
                                   "critical,CA:FALSE");
        platform::AddX509Extension(server.get(), ca.get(), NID_key_usage,
                                   "critical,digitalSignature");
        platform::AddX509Extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
        platform::AddX509Extension(server.get(), ca.get(), NID_subject_alt_name,
                                   "IP:127.0.0.1,DNS:localhost");
        platform::AddX509Extension(server.get(), ca.get(), NID_authority_key_identifier,
                                   "keyid:always");
        // Signed with the authority's key; the server's own key only goes into its file.
        Sign(server.get(), caKey.get());
        WriteKey(out.serverKey, key.get());
        WriteCertificate(out.serverCertificate, server.get());
    }
    return out;
}

}  // namespace qo::peer
