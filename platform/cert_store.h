#pragma once

#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/openssl_handles.h"

namespace qo::platform {

// Certificate stores are folders named by store (MY, Root, CA, TrustedPeople, AddressBook,
// Disallowed, ...) for the current user and for the machine. In a folder every certificate file
// (.crt, .cer, .pem, .der) is one entry, named by its file stem; beside it may lie its key
// (<stem>.p12, <stem>.key as encrypted PEM, or <stem>.p11 holding a PKCS#11 URI) and its
// friendly name (<stem>.name).
struct CertStoreConfig {
    std::filesystem::path userRoot;     // $XDG_CONFIG_HOME/OrvikSD/certs
    std::filesystem::path machineRoot;  // /etc/OrvikSD/certs
    // The owner the machine folders must have (root); tests name themselves.
    uid_t machineOwner = 0;
    // Whether the system's CA bundle counts as trust anchors besides the Root folders.
    bool systemAnchors = true;

    static CertStoreConfig Default();
};

void ConfigureCertStores(const CertStoreConfig& config);
CertStoreConfig CertStoreSettings();

enum class CertStoreAccess { CurrentUser, LocalMachine };

// A store that cannot be used as asked; the text is the user's.
struct CertStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class KeyKind { None, Pkcs12, EncryptedPem, Token };

struct StoredCertificate {
    std::string id;  // file stem, unique in its folder
    X509Ptr cert;
    std::string friendlyName;
    KeyKind keyKind = KeyKind::None;
    std::filesystem::path keyFile;  // Pkcs12 and EncryptedPem
    std::string tokenUri;           // Token
};

std::filesystem::path StoreFolder(CertStoreAccess access, std::string_view store);
// The stores that exist for that access, in name order. Machine stores count only when the
// folder belongs to the machine owner and nobody else may write to it.
std::vector<std::string> StoreNames(CertStoreAccess access);
// The entries of a store in id order; a missing store is empty. A user store open to others, or
// a key file readable by others, is refused with CertStoreError.
std::vector<StoredCertificate> ReadStore(CertStoreAccess access, std::string_view store);
// Every certificate of every file of the store (trust anchors, intermediates; a file may hold
// several PEM certificates).
std::vector<X509Ptr> ReadStoreCertificates(CertStoreAccess access, std::string_view store);
// Every certificate in the files of one folder, without the stores' checks; a missing folder
// gives none.
std::vector<X509Ptr> ReadCertificateFolder(const std::filesystem::path& folder);
// Whether a store already holds a certificate equal to this one.
bool StoreHasCertificate(CertStoreAccess access, std::string_view store, X509* cert);

// Writes a certificate (PEM) and optionally its key companion into a store, creating the folder
// (0700 for the user); returns the new entry's id, made from the certificate's SHA-1 thumbprint.
struct NewEntry {
    X509* cert = nullptr;
    std::string friendlyName;
    KeyKind keyKind = KeyKind::None;
    std::string keyBytes;  // the PKCS#12 or encrypted PEM file as it is
    std::string tokenUri;

    static NewEntry Certificate(X509* cert, std::string friendlyName = {}) {
        NewEntry e;
        e.cert = cert;
        e.friendlyName = std::move(friendlyName);
        return e;
    }
    static NewEntry WithKey(X509* cert, KeyKind kind, std::string keyBytes) {
        NewEntry e = Certificate(cert);
        e.keyKind = kind;
        e.keyBytes = std::move(keyBytes);
        return e;
    }
};
std::string AddToStore(CertStoreAccess access, std::string_view store, const NewEntry& entry);
// Removes the entry's files; false when there is no such entry.
bool RemoveFromStore(CertStoreAccess access, std::string_view store, std::string_view id);

// Upper-case hexadecimal SHA-1 of the certificate's DER (the Windows thumbprint).
std::string Thumbprint(X509* cert);

}  // namespace qo::platform
