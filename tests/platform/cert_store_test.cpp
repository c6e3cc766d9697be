#include "platform/cert_store.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/cert_keys.h"
#include "platform/cert_validation.h"
#include "tests/support/signing_certs.h"

namespace qo::platform {
namespace {

using test::SignerSpec;

SecretPrompt Answer(std::string text, int* asked = nullptr) {
    return [text, asked](std::string_view, std::string_view, Secret& s) {
        if (asked) ++*asked;
        if (text == "<cancel>") return false;
        s.Text() = text;
        return true;
    };
}

std::string ErrorOf(const StoredCertificate& entry, const SecretPrompt& prompt) {
    try {
        LoadSigningKey(entry, prompt);
        return {};
    } catch (const CertStoreError& e) {
        return e.what();
    }
}

TEST(CertStore, KeysLoadOnlyWithTheirPassphraseAndCertificate) {
    test::TempCertStores stores;
    test::SigningCA ca;
    const test::SigningCert signer = ca.Issue({});
    test::SigningCert stranger = ca.Issue({});
    stranger.key.reset(EVP_RSA_gen(2048));
    struct Case {
        const char* name;
        KeyKind kind;
        std::string keyBytes;
        std::string answer;
        const char* error;  // empty: the key loads
    };
    const Case cases[] = {
        {"pkcs12", KeyKind::Pkcs12, signer.Pkcs12("tajne"), "tajne", ""},
        {"pkcs12 wrong passphrase", KeyKind::Pkcs12, signer.Pkcs12("tajne"), "zle",
         "Nieprawidłowe hasło pliku PKCS#12."},
        {"pkcs12 damaged", KeyKind::Pkcs12, signer.Pkcs12("tajne").substr(0, 40), "tajne",
         "uszkodzony"},
        {"pkcs12 cancelled", KeyKind::Pkcs12, signer.Pkcs12("tajne"), "<cancel>",
         "Nie podano hasła."},
        {"pem", KeyKind::EncryptedPem, signer.EncryptedKeyPem("tajne"), "tajne", ""},
        {"pem wrong passphrase", KeyKind::EncryptedPem, signer.EncryptedKeyPem("tajne"), "zle",
         "Nieprawidłowe hasło klucza prywatnego."},
        {"pem of another key", KeyKind::EncryptedPem, stranger.EncryptedKeyPem("tajne"), "tajne",
         "Klucz prywatny nie pasuje do certyfikatu."},
        {"no key", KeyKind::None, "", "tajne", "Certyfikat nie ma klucza prywatnego"},
    };
    for (const Case& c : cases) {
        const std::string id = AddToStore(CertStoreAccess::CurrentUser, "MY",
                                          NewEntry::WithKey(signer.cert.get(), c.kind, c.keyBytes));
        const std::vector<StoredCertificate> entries =
            ReadStore(CertStoreAccess::CurrentUser, "MY");
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].id, id) << c.name;
        EXPECT_EQ(entries[0].keyKind, c.kind) << c.name;
        const std::string error = ErrorOf(entries[0], Answer(c.answer));
        if (*c.error == 0)
            EXPECT_EQ(error, "") << c.name;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(RemoveFromStore(CertStoreAccess::CurrentUser, "MY", id)) << c.name;
    }
    EXPECT_TRUE(ReadStore(CertStoreAccess::CurrentUser, "MY").empty());
    EXPECT_FALSE(RemoveFromStore(CertStoreAccess::CurrentUser, "MY", "../MY"));
}

TEST(CertStore, FoldersAndKeysOpenToOthersAreRefusedOrIgnored) {
    test::TempCertStores stores;
    test::SigningCA ca;
    const test::SigningCert signer = ca.Issue({});
    NewEntry entry = NewEntry::WithKey(signer.cert.get(), KeyKind::Pkcs12, signer.Pkcs12("x"));
    entry.friendlyName = "Mój";
    const std::string id = AddToStore(CertStoreAccess::CurrentUser, "MY", entry);
    EXPECT_EQ(ReadStore(CertStoreAccess::CurrentUser, "MY").at(0).friendlyName, "Mój");

    const auto key = stores.User() / "MY" / (id + ".p12");
    ::chmod(key.c_str(), 0644);
    EXPECT_THROW(ReadStore(CertStoreAccess::CurrentUser, "MY"), CertStoreError);
    ::chmod(key.c_str(), 0600);
    ::chmod((stores.User() / "MY").c_str(), 0777);
    EXPECT_THROW(ReadStore(CertStoreAccess::CurrentUser, "MY"), CertStoreError);

    std::filesystem::create_directories(stores.Machine() / "Root");
    std::ofstream(stores.Machine() / "Root" / "ca.pem") << ca.Root().CertPem();
    EXPECT_EQ(ReadStoreCertificates(CertStoreAccess::LocalMachine, "Root").size(), 1u);
    ::chmod((stores.Machine() / "Root").c_str(), 0777);
    EXPECT_TRUE(ReadStoreCertificates(CertStoreAccess::LocalMachine, "Root").empty());
}

TEST(CertStore, ValidationAgainstTheRootCaAndDisallowedFolders) {
    test::TempCertStores stores;
    test::SigningCA trusted,
        unknown(std::vector<std::pair<std::string, std::string>>{{"CN", "Obce CA"}});
    stores.Trust(trusted.Root());
    SignerSpec expired, future;
    expired.validFromDays = -30;
    expired.validToDays = -1;
    future.validFromDays = 2;
    future.validToDays = 30;
    const test::SigningCert blocked = trusted.Issue({});
    AddToStore(CertStoreAccess::CurrentUser, "Disallowed",
               NewEntry::Certificate(blocked.cert.get()));
    struct Case {
        const char* name;
        test::SigningCert cert;
        CertValidity result;
        std::uint16_t reasons;
    };
    Case cases[] = {
        {"valid", trusted.Issue({}), CertValidity::Valid, 0},
        {"unknown CA", unknown.Issue({}), CertValidity::ChainUnvalidated, vrUnknownCA},
        {"self-signed", test::SigningCA::SelfSigned({}), CertValidity::SelfSigned, 0},
        {"expired", trusted.Issue(expired), CertValidity::Invalid, vrExpired},
        {"not yet valid", trusted.Issue(future), CertValidity::Invalid, vrNotYetValid},
        {"blocked", trusted.Issue({}), CertValidity::Invalid, vrBlocked},
    };
    cases[5].cert.cert = ShareX509(blocked.cert.get());
    for (const Case& c : cases) {
        const CertValidation v = ValidateCertificate(c.cert.cert.get(), std::time(nullptr));
        EXPECT_EQ(v.result, c.result) << c.name;
        EXPECT_EQ(v.reasons, c.reasons) << c.name;
    }
}

}  // namespace
}  // namespace qo::platform
