#include "platform/cert_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include "platform/text_case.h"

namespace qo::platform {

namespace fs = std::filesystem;

namespace {

std::mutex& ConfigMutex() {
    static std::mutex m;
    return m;
}

CertStoreConfig& Config() {
    static CertStoreConfig config = CertStoreConfig::Default();
    return config;
}

fs::path HomeFolder() {
    if (const char* home = secure_getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

bool IsCertificateFile(const fs::path& p) {
    const std::string ext = LowerCase(p.extension().string());
    return ext == ".crt" || ext == ".cer" || ext == ".pem" || ext == ".der";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, std::string_view bytes, mode_t mode) {
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw CertStoreError("Nie można zapisać pliku " + p.string() + ".");
    }
    ::chmod(p.c_str(), mode);
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Every certificate of a file: several PEM blocks, or one DER certificate.
std::vector<X509Ptr> CertificatesIn(const std::string& bytes) {
    std::vector<X509Ptr> certs;
    BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        certs.emplace_back(cert);
    if (certs.empty()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        if (X509* cert = d2i_X509(nullptr, &p, static_cast<long>(bytes.size())))
            certs.emplace_back(cert);
    }
    // The PEM reader's end-of-data error stays on this thread's queue otherwise.
    ERR_clear_error();
    return certs;
}

X509Ptr ParseCertificate(const std::string& bytes) {
    std::vector<X509Ptr> certs = CertificatesIn(bytes);
    return certs.empty() ? nullptr : std::move(certs.front());
}

bool UsableMachineFolder(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return false;
    return st.st_uid == CertStoreSettings().machineOwner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void CheckUserFolder(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_uid != geteuid())
        throw CertStoreError("Folder magazynu certyfikatów " + p.string() +
                             " ma nieprawidłowe uprawnienia: mogą do niego pisać inni "
                             "użytkownicy.");
}

void CheckKeyFile(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return;
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw CertStoreError("Plik klucza prywatnego " + p.string() +
                             " jest dostępny dla innych użytkowników (wymagane uprawnienia "
                             "0600).");
}

// The folder to read, or empty when the store may not be used.
fs::path ReadableFolder(CertStoreAccess access, std::string_view store) {
    const fs::path folder = StoreFolder(access, store);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    if (access == CertStoreAccess::LocalMachine) {
        if (!UsableMachineFolder(folder.parent_path()) || !UsableMachineFolder(folder)) return {};
    } else {
        CheckUserFolder(folder);
    }
    return folder;
}

}  // namespace

CertStoreConfig CertStoreConfig::Default() {
    CertStoreConfig config;
    const char* xdg = secure_getenv("XDG_CONFIG_HOME");
    const fs::path base = xdg && *xdg ? fs::path(xdg) : HomeFolder() / ".config";
    config.userRoot = base / "OrvikSD" / "certs";
    config.machineRoot = "/etc/OrvikSD/certs";
    return config;
}

void ConfigureCertStores(const CertStoreConfig& config) {
    std::lock_guard lock(ConfigMutex());
    Config() = config;
}

CertStoreConfig CertStoreSettings() {
    std::lock_guard lock(ConfigMutex());
    return Config();
}

std::string CertificateDer(X509* cert) {
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    if (n <= 0) return {};
    std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return out;
}

std::string TakeOpenSslErrors() {
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

std::string Thumbprint(X509* cert) {
    const std::string der = CertificateDer(cert);
    unsigned char md[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(der.data()), der.size(), md);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : md) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

fs::path StoreFolder(CertStoreAccess access, std::string_view store) {
    const CertStoreConfig c = CertStoreSettings();
    return (access == CertStoreAccess::CurrentUser ? c.userRoot : c.machineRoot) /
           std::string(store);
}

std::vector<std::string> StoreNames(CertStoreAccess access) {
    const CertStoreConfig c = CertStoreSettings();
    const fs::path root = access == CertStoreAccess::CurrentUser ? c.userRoot : c.machineRoot;
    std::vector<std::string> names;
    std::error_code ec;
    if (access == CertStoreAccess::LocalMachine && !UsableMachineFolder(root)) return names;
    for (const auto& e : fs::directory_iterator(root, ec))
        if (e.is_directory(ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<StoredCertificate> ReadStore(CertStoreAccess access, std::string_view store) {
    std::vector<StoredCertificate> out;
    const fs::path folder = ReadableFolder(access, store);
    if (folder.empty()) return out;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && IsCertificateFile(e.path())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        StoredCertificate entry;
        entry.cert = ParseCertificate(ReadFile(file));
        if (!entry.cert) continue;
        entry.id = file.stem().string();
        const fs::path base = folder / entry.id;
        if (fs::exists(fs::path(base).concat(".name"), ec))
            entry.friendlyName = Trimmed(ReadFile(fs::path(base).concat(".name")));
        if (const fs::path p12 = fs::path(base).concat(".p12"); fs::exists(p12, ec)) {
            CheckKeyFile(p12);
            entry.keyKind = KeyKind::Pkcs12;
            entry.keyFile = p12;
        } else if (const fs::path key = fs::path(base).concat(".key"); fs::exists(key, ec)) {
            CheckKeyFile(key);
            entry.keyKind = KeyKind::EncryptedPem;
            entry.keyFile = key;
        } else if (const fs::path uri = fs::path(base).concat(".p11"); fs::exists(uri, ec)) {
            entry.keyKind = KeyKind::Token;
            entry.tokenUri = Trimmed(ReadFile(uri));
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<X509Ptr> ReadStoreCertificates(CertStoreAccess access, std::string_view store) {
    const fs::path folder = ReadableFolder(access, store);
    return folder.empty() ? std::vector<X509Ptr>() : ReadCertificateFolder(folder);
}

std::vector<X509Ptr> ReadCertificateFolder(const fs::path& folder) {
    std::vector<X509Ptr> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        for (X509Ptr& cert : CertificatesIn(ReadFile(it->path()))) out.push_back(std::move(cert));
    }
    return out;
}

bool StoreHasCertificate(CertStoreAccess access, std::string_view store, X509* cert) {
    for (const X509Ptr& c : ReadStoreCertificates(access, store))
        if (X509_cmp(c.get(), cert) == 0) return true;
    return false;
}

std::string AddToStore(CertStoreAccess access, std::string_view store, const NewEntry& entry) {
    const fs::path folder = StoreFolder(access, store);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw CertStoreError("Nie można utworzyć folderu " + folder.string() + ".");
    const mode_t folderMode = access == CertStoreAccess::CurrentUser ? 0700 : 0755;
    ::chmod(folder.parent_path().c_str(), folderMode);
    ::chmod(folder.c_str(), folderMode);
    if (access == CertStoreAccess::CurrentUser) CheckUserFolder(folder);

    const std::string id = Thumbprint(entry.cert);
    const fs::path base = folder / id;
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), entry.cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    WriteFile(fs::path(base).concat(".crt"), std::string_view(data, static_cast<size_t>(n)), 0644);
    for (const char* ext : {".p12", ".key", ".p11", ".name"})
        fs::remove(fs::path(base).concat(ext), ec);
    if (!entry.friendlyName.empty())
        WriteFile(fs::path(base).concat(".name"), entry.friendlyName + "\n", 0644);
    switch (entry.keyKind) {
        case KeyKind::Pkcs12:
            WriteFile(fs::path(base).concat(".p12"), entry.keyBytes, 0600);
            break;
        case KeyKind::EncryptedPem:
            WriteFile(fs::path(base).concat(".key"), entry.keyBytes, 0600);
            break;
        case KeyKind::Token:
            WriteFile(fs::path(base).concat(".p11"), entry.tokenUri + "\n", 0600);
            break;
        case KeyKind::None:
            break;
    }
    return id;
}

bool RemoveFromStore(CertStoreAccess access, std::string_view store, std::string_view id) {
    if (id.empty() || id.find('/') != std::string_view::npos || id.front() == '.') return false;
    const fs::path folder = StoreFolder(access, store);
    bool found = false;
    std::error_code ec;
    for (const char* ext : {".crt", ".cer", ".pem", ".der", ".p12", ".key", ".p11", ".name"})
        found |= fs::remove(fs::path(folder / std::string(id)).concat(ext), ec);
    return found;
}

}  // namespace qo::platform
