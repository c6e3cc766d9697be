#include "platform/cert_keys.h"

#include <libp11.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

namespace qo::platform {

namespace {

constexpr const char* kDefaultModule = "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so";
constexpr const char* kCaption = "Podpis elektroniczny";

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw CertStoreError("Nie można odczytać pliku " + p.string() + ".");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            const int hi = i + 2 < s.size() ? HexValue(s[i + 1]) : -1;
            const int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) throw CertStoreError("Nieprawidłowy adres PKCS#11.");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

void ForEachAttribute(std::string_view part, char sep,
                      const std::function<void(std::string_view, std::string)>& f) {
    while (!part.empty()) {
        const size_t end = part.find(sep);
        const std::string_view item = part.substr(0, end);
        const size_t eq = item.find('=');
        if (eq != std::string_view::npos) f(item.substr(0, eq), PercentDecode(item.substr(eq + 1)));
        if (end == std::string_view::npos) break;
        part.remove_prefix(end + 1);
    }
}

// The loaded module and its slots; freed last, after every key taken from it.
struct TokenSession {
    PKCS11_CTX* ctx = nullptr;
    PKCS11_SLOT* slots = nullptr;
    unsigned int count = 0;
    bool loaded = false;
    ~TokenSession() {
        if (slots) PKCS11_release_all_slots(ctx, slots, count);
        if (loaded) PKCS11_CTX_unload(ctx);
        if (ctx) PKCS11_CTX_free(ctx);
    }
};

std::shared_ptr<TokenSession> OpenToken(const Pkcs11Uri& uri, PKCS11_SLOT*& slot) {
    auto s = std::make_shared<TokenSession>();
    s->ctx = PKCS11_CTX_new();
    const std::string module = uri.modulePath.empty() ? kDefaultModule : uri.modulePath;
    if (!s->ctx || PKCS11_CTX_load(s->ctx, module.c_str()) != 0) {
        ERR_clear_error();
        throw CertStoreError("Nie można załadować modułu PKCS#11 " + module + ".");
    }
    s->loaded = true;
    if (PKCS11_enumerate_slots(s->ctx, &s->slots, &s->count) != 0) s->count = 0;
    slot = nullptr;
    for (unsigned int i = 0; i < s->count && !slot; ++i) {
        PKCS11_TOKEN* t = s->slots[i].token;
        if (!t || !t->initialized) continue;
        if (!uri.token.empty() && uri.token != (t->label ? t->label : "")) continue;
        if (!uri.serial.empty() && uri.serial != (t->serialnr ? t->serialnr : "")) continue;
        slot = &s->slots[i];
    }
    ERR_clear_error();
    if (!slot)
        throw CertStoreError("Nie znaleziono karty ani tokenu z kluczem podpisu (" +
                             (uri.token.empty() ? std::string("PKCS#11") : uri.token) +
                             "). Należy włożyć kartę.");
    return s;
}

template <class Object>
bool Matches(const Object& o, const Pkcs11Uri& uri) {
    if (!uri.object.empty() && uri.object != (o.label ? o.label : "")) return false;
    if (!uri.id.empty() && uri.id != std::string(reinterpret_cast<const char*>(o.id), o.id_len))
        return false;
    return true;
}

SigningKey TokenKey(const StoredCertificate& entry, const SecretPrompt& prompt) {
    const Pkcs11Uri uri = ParsePkcs11Uri(entry.tokenUri);
    PKCS11_SLOT* slot = nullptr;
    std::shared_ptr<TokenSession> session = OpenToken(uri, slot);
    if (slot->token->userPinLocked)
        throw CertStoreError(
            "Karta (token) jest zablokowana: PIN został wielokrotnie podany "
            "błędnie.");
    Secret pin;
    if (!prompt ||
        !prompt(kCaption, "Podaj PIN karty " + std::string(slot->token->label) + ":", pin))
        throw CertStoreError("Nie podano PIN-u karty.");
    const int rc = PKCS11_login(slot, 0, pin.c_str());
    pin.Wipe();
    if (rc != 0) {
        ERR_clear_error();
        int locked = slot->token->userPinLocked;
        throw CertStoreError(locked ? "Karta (token) jest zablokowana."
                                    : "Nieprawidłowy PIN karty lub karta zablokowana.");
    }
    PKCS11_KEY* keys = nullptr;
    unsigned int n = 0;
    if (PKCS11_enumerate_keys(slot->token, &keys, &n) != 0) n = 0;
    for (unsigned int i = 0; i < n; ++i) {
        if (!Matches(keys[i], uri)) continue;
        EvpPkeyPtr key(PKCS11_get_private_key(&keys[i]));
        if (key) return SigningKey{session, std::move(key)};
    }
    ERR_clear_error();
    throw CertStoreError("Na karcie nie ma klucza prywatnego wskazanego dla certyfikatu.");
}

int PassphraseCallback(char* buf, int size, int, void* u) {
    auto* secret = static_cast<Secret*>(u);
    const int n = static_cast<int>(secret->Text().size());
    if (n >= size) return 0;
    std::copy(secret->Text().begin(), secret->Text().end(), buf);
    return n;
}

bool AskPassphrase(const StoredCertificate& entry, const SecretPrompt& prompt, Secret& secret) {
    const std::string who = entry.friendlyName.empty() ? entry.id : entry.friendlyName;
    return prompt &&
           prompt(kCaption, "Podaj hasło klucza prywatnego certyfikatu " + who + ":", secret);
}

}  // namespace

Pkcs11Uri ParsePkcs11Uri(std::string_view text) {
    if (text.rfind("pkcs11:", 0) != 0) throw CertStoreError("Nieprawidłowy adres PKCS#11.");
    text.remove_prefix(7);
    const size_t q = text.find('?');
    Pkcs11Uri uri;
    ForEachAttribute(text.substr(0, q), ';', [&](std::string_view name, std::string value) {
        if (name == "token") uri.token = std::move(value);
        if (name == "serial") uri.serial = std::move(value);
        if (name == "object") uri.object = std::move(value);
        if (name == "id") uri.id = std::move(value);
    });
    if (q != std::string_view::npos)
        ForEachAttribute(text.substr(q + 1), '&', [&](std::string_view name, std::string value) {
            if (name == "module-path") uri.modulePath = std::move(value);
            if (name == "pin-value" || name == "pin-source") {
                OPENSSL_cleanse(value.data(), value.size());
                throw CertStoreError("Adres PKCS#11 nie może zawierać PIN-u.");
            }
        });
    return uri;
}

X509Ptr ReadTokenCertificate(std::string_view text) {
    const Pkcs11Uri uri = ParsePkcs11Uri(text);
    PKCS11_SLOT* slot = nullptr;
    std::shared_ptr<TokenSession> session = OpenToken(uri, slot);
    PKCS11_CERT* certs = nullptr;
    unsigned int n = 0;
    if (PKCS11_enumerate_certs(slot->token, &certs, &n) != 0) n = 0;
    for (unsigned int i = 0; i < n; ++i)
        if (Matches(certs[i], uri) && certs[i].x509) return ShareX509(certs[i].x509);
    ERR_clear_error();
    throw CertStoreError("Na karcie nie ma certyfikatu wskazanego adresem PKCS#11.");
}

Pkcs12Content ReadPkcs12(const std::string& bytes, const Secret& passphrase) {
    BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    Pkcs12Ptr p12(d2i_PKCS12_bio(bio.get(), nullptr));
    if (!p12) {
        ERR_clear_error();
        throw CertStoreError("Plik nie jest prawidłowym plikiem PKCS#12 (jest uszkodzony).");
    }
    if (!PKCS12_verify_mac(p12.get(), passphrase.c_str(), -1)) {
        ERR_clear_error();
        throw CertStoreError("Nieprawidłowe hasło pliku PKCS#12.");
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    if (!PKCS12_parse(p12.get(), passphrase.c_str(), &key, &cert, nullptr)) {
        ERR_clear_error();
        throw CertStoreError("Nie można odczytać pliku PKCS#12 (jest uszkodzony).");
    }
    Pkcs12Content out{X509Ptr(cert), EvpPkeyPtr(key), {}};
    if (cert) {
        int len = 0;
        if (const unsigned char* alias = X509_alias_get0(cert, &len))
            out.friendlyName.assign(reinterpret_cast<const char*>(alias), static_cast<size_t>(len));
    }
    return out;
}

EvpPkeyPtr ReadEncryptedPem(const std::string& bytes, Secret& passphrase) {
    BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    EvpPkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, PassphraseCallback, &passphrase));
    if (!key) {
        const unsigned long e = ERR_peek_last_error();
        ERR_clear_error();
        throw CertStoreError(ERR_GET_REASON(e) == PEM_R_NO_START_LINE
                                 ? "Plik klucza prywatnego jest uszkodzony."
                                 : "Nieprawidłowe hasło klucza prywatnego.");
    }
    return key;
}

SigningKey LoadSigningKey(const StoredCertificate& entry, const SecretPrompt& prompt) {
    SigningKey out;
    switch (entry.keyKind) {
        case KeyKind::None:
            throw CertStoreError("Certyfikat nie ma klucza prywatnego: nie można nim podpisać.");
        case KeyKind::Token:
            out = TokenKey(entry, prompt);
            break;
        case KeyKind::Pkcs12: {
            const std::string bytes = ReadFile(entry.keyFile);
            Secret pass;
            if (!AskPassphrase(entry, prompt, pass)) throw CertStoreError("Nie podano hasła.");
            out.key = std::move(ReadPkcs12(bytes, pass).key);
            if (!out.key) throw CertStoreError("Plik PKCS#12 nie zawiera klucza prywatnego.");
            break;
        }
        case KeyKind::EncryptedPem: {
            const std::string bytes = ReadFile(entry.keyFile);
            Secret pass;
            if (!AskPassphrase(entry, prompt, pass)) throw CertStoreError("Nie podano hasła.");
            out.key = ReadEncryptedPem(bytes, pass);
            break;
        }
    }
    if (X509_check_private_key(entry.cert.get(), out.key.get()) != 1) {
        ERR_clear_error();
        throw CertStoreError("Klucz prywatny nie pasuje do certyfikatu.");
    }
    return out;
}

}  // namespace qo::platform
