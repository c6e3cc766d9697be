// orvik-cert: manages the certificate stores the library signs from.
//   orvik-cert [--user-root DIR] [--machine-root DIR] import FILE [--store MY] [--machine]
//   orvik-cert [--user-root DIR] [--machine-root DIR] import-token URI [--store MY] [--machine]
//   orvik-cert [--user-root DIR] [--machine-root DIR] list [--store S]
//   orvik-cert [--user-root DIR] [--machine-root DIR] remove ID [--store S] [--machine]
// FILE is PKCS#12 (its passphrase is asked), PEM (a certificate, optionally with its encrypted
// key) or DER. A passphrase is read from the terminal without echo, else one line of stdin.
#include <termios.h>
#include <unistd.h>

#include <strings.h>

#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include "EDeklaracje/cert_description.h"
#include "EDeklaracje/podpis_elektroniczny.h"
#include "platform/cert_keys.h"
#include "platform/cert_store.h"
#include "platform/cert_validation.h"
#include "platform/date_time.h"

namespace {

using namespace qo;
using platform::CertStoreAccess;
using platform::CertStoreError;

int Usage() {
    std::cerr << "użycie: orvik-cert [--user-root DIR] [--machine-root DIR] import PLIK "
                 "[--store MY] [--machine]\n"
                 "       orvik-cert [...] import-token URI [--store MY] [--machine]\n"
                 "       orvik-cert [...] list [--store MAGAZYN]\n"
                 "       orvik-cert [...] remove ID [--store MAGAZYN] [--machine]\n";
    return 2;
}

bool ReadSecret(const std::string& prompt, platform::Secret& secret) {
    const bool tty = ::isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(std::cin, secret.Text()));
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << "\n";
    }
    return ok;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CertStoreError("Nie można otworzyć pliku " + path + ".");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The entry a file makes: PKCS#12 with its key, PEM with an optional encrypted key, or DER.
platform::NewEntry EntryFromFile(const std::string& path, std::string& keep,
                                 platform::X509Ptr& cert) {
    const std::string bytes = ReadFile(path);
    platform::BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    platform::Pkcs12Ptr p12(d2i_PKCS12_bio(bio.get(), nullptr));
    ERR_clear_error();
    if (p12) {
        platform::Secret pass;
        if (!ReadSecret("Hasło pliku PKCS#12: ", pass)) throw CertStoreError("Nie podano hasła.");
        platform::Pkcs12Content content = platform::ReadPkcs12(bytes, pass);
        if (!content.cert) throw CertStoreError("Plik " + path + " nie zawiera certyfikatu.");
        cert = std::move(content.cert);
        keep = bytes;
        platform::NewEntry e =
            platform::NewEntry::WithKey(cert.get(), platform::KeyKind::Pkcs12, keep);
        e.friendlyName = content.friendlyName;
        return e;
    }
    BIO_reset(bio.get());
    cert.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        cert.reset(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
    }
    ERR_clear_error();
    if (!cert)
        throw CertStoreError("Plik " + path + " nie zawiera certyfikatu (PKCS#12, PEM ani DER).");
    const size_t key = bytes.find("-----BEGIN ENCRYPTED PRIVATE KEY-----");
    if (bytes.find("-----BEGIN PRIVATE KEY-----") != std::string::npos ||
        bytes.find("-----BEGIN RSA PRIVATE KEY-----") != std::string::npos)
        throw CertStoreError("Klucz prywatny w pliku " + path +
                             " nie jest zaszyfrowany: należy go zabezpieczyć hasłem.");
    if (key == std::string::npos) return platform::NewEntry::Certificate(cert.get());
    keep =
        bytes.substr(key, bytes.find("-----END ENCRYPTED PRIVATE KEY-----", key) + 35 - key) + "\n";
    // The key must open with its passphrase and belong to the certificate.
    platform::Secret pass;
    if (!ReadSecret("Hasło klucza prywatnego: ", pass)) throw CertStoreError("Nie podano hasła.");
    const platform::EvpPkeyPtr opened = platform::ReadEncryptedPem(keep, pass);
    if (X509_check_private_key(cert.get(), opened.get()) != 1) {
        ERR_clear_error();
        throw CertStoreError("Klucz prywatny nie pasuje do certyfikatu.");
    }
    return platform::NewEntry::WithKey(cert.get(), platform::KeyKind::EncryptedPem, keep);
}

void List(CertStoreAccess access, const std::string& only) {
    const std::time_t now = std::time(nullptr);
    for (const std::string& store : platform::StoreNames(access)) {
        if (!only.empty() && strcasecmp(only.c_str(), store.c_str()) != 0) continue;
        for (const platform::StoredCertificate& e : platform::ReadStore(access, store)) {
            const platform::CertValidation v = platform::ValidateCertificate(e.cert.get(), now);
            std::cout << (access == CertStoreAccess::CurrentUser ? "" : "[komputer] ") << store
                      << "\t" << e.id << "\t" << edeklaracje::CertificateCaption(e, v)
                      << "\tważny od "
                      << platform::DateToStr(
                             edeklaracje::AsnTimeToDateTime(X509_get0_notBefore(e.cert.get())))
                      << " do "
                      << platform::DateToStr(
                             edeklaracje::AsnTimeToDateTime(X509_get0_notAfter(e.cert.get())))
                      << "\t"
                      << (edeklaracje::IsQualifiedCertificate(e.cert.get()) ? "kwalifikowany"
                                                                            : "niekwalifikowany")
                      << "\t" << (e.keyKind == platform::KeyKind::None ? "bez klucza" : "z kluczem")
                      << "\n";
        }
    }
}

int Run(std::vector<std::string> args) {
    platform::CertStoreConfig config = platform::CertStoreSettings();
    std::string store, command, operand;
    bool machine = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--user-root" && hasValue)
            config.userRoot = args[++i];
        else if (a == "--machine-root" && hasValue)
            config.machineRoot = args[++i];
        else if (a == "--store" && hasValue)
            store = args[++i];
        else if (a == "--machine")
            machine = true;
        else if (command.empty())
            command = a;
        else if (operand.empty())
            operand = a;
        else
            return Usage();
    }
    platform::ConfigureCertStores(config);
    const CertStoreAccess access =
        machine ? CertStoreAccess::LocalMachine : CertStoreAccess::CurrentUser;
    if (command == "import" && !operand.empty()) {
        std::string keep;
        platform::X509Ptr cert;
        const platform::NewEntry entry = EntryFromFile(operand, keep, cert);
        std::cout << platform::AddToStore(access, store.empty() ? "MY" : store, entry) << "\n";
        return 0;
    }
    if (command == "import-token" && !operand.empty()) {
        platform::ParsePkcs11Uri(operand);
        platform::X509Ptr cert = platform::ReadTokenCertificate(operand);
        platform::NewEntry entry = platform::NewEntry::Certificate(cert.get());
        entry.keyKind = platform::KeyKind::Token;
        entry.tokenUri = operand;
        std::cout << platform::AddToStore(access, store.empty() ? "MY" : store, entry) << "\n";
        return 0;
    }
    if (command == "list" && operand.empty()) {
        List(CertStoreAccess::CurrentUser, store);
        List(CertStoreAccess::LocalMachine, store);
        return 0;
    }
    if (command == "remove" && !operand.empty()) {
        const std::vector<std::string> stores =
            store.empty() ? platform::StoreNames(access) : std::vector<std::string>{store};
        bool removed = false;
        for (const std::string& s : stores)
            removed |= platform::RemoveFromStore(access, s, operand);
        if (!removed) throw CertStoreError("Nie ma certyfikatu " + operand + ".");
        return 0;
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "orvik-cert: " << e.what() << "\n";
        return 1;
    }
}
