#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cert_store.h"
#include "platform/openssl_handles.h"

namespace qo::platform {

// Asks the person for a passphrase or PIN; false when they cancel.
using SecretPrompt =
    std::function<bool(std::string_view caption, std::string_view prompt, Secret& secret)>;

// A private key ready for signing. A token key keeps its token session open while it lives.
struct SigningKey {
    std::shared_ptr<void> session;
    EvpPkeyPtr key;
};

// The entry's private key, checked against its certificate; CertStoreError with the user's text
// when there is none, the passphrase or PIN is wrong, the token is absent or locked, or the key
// does not match.
SigningKey LoadSigningKey(const StoredCertificate& entry, const SecretPrompt& prompt);

// A PKCS#11 URI (RFC 7512) as far as the stores use it.
struct Pkcs11Uri {
    std::string token;   // token label
    std::string serial;  // token serial number
    std::string object;  // object label
    std::string id;      // object id, raw bytes
    std::string modulePath;
};
// CertStoreError for a text that is no pkcs11: URI, or one that carries its PIN.
Pkcs11Uri ParsePkcs11Uri(std::string_view uri);

// The certificate the URI names on its token (no login needed for public objects).
X509Ptr ReadTokenCertificate(std::string_view uri);

// Reads a PKCS#12 with its passphrase; the certificate, its key and its friendly name.
struct Pkcs12Content {
    X509Ptr cert;
    EvpPkeyPtr key;
    std::string friendlyName;
};
// Throws CertStoreError for a damaged file or a wrong passphrase.
Pkcs12Content ReadPkcs12(const std::string& bytes, const Secret& passphrase);

// Reads an encrypted PEM private key; CertStoreError for a wrong passphrase or a damaged file.
EvpPkeyPtr ReadEncryptedPem(const std::string& bytes, Secret& passphrase);

}  // namespace qo::platform
