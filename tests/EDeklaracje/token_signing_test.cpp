/*
 * Tests signing with a key that stays on a PKCS#11 token, using a SoftHSM2 token made anew for
 * each test. SetUp creates the token and stores the key and certificate on it; ImportToken then
 * puts the certificate into the MY store with a URI that leads to the key. From there
 * TSignDataEDeklaracje signs as with any stored certificate, the PIN taking the place of the
 * passphrase. The SoftHSM2 configuration must be in the environment before either the command-line
 * tool or the module is used.
 */
#include <libp11.h>
#include <stdlib.h>

#include <openssl/pem.h>

#include "EDeklaracje/sign_data_edeklaracje.h"
#include "EDeklaracje/xades_signer.h"
#include "platform/cert_keys.h"
#include "tests/EDeklaracje/signing_fixture.h"

// libp11 keeps a slot record and the PIN copy of a login until the process ends; the PIN copy's
// stack ends in CRYPTO_strdup under the fast unwinder.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // One rule per line: LeakSanitizer leaves out a leak when a frame of its stack matches the
    // pattern after the colon.
    return "leak:libp11.so\nleak:CRYPTO_strdup\n";
}

namespace qo::edeklaracje {
namespace {

constexpr const char* kModule = "/usr/lib/softhsm/libsofthsm2.so";
// The token and object parts select the key, and module-path names the library to load, so the URI
// alone is enough to reach it.
const std::string kUri = std::string("pkcs11:token=qo-test;object=signer?module-path=") + kModule;

// A SoftHSM2 token in a temporary folder holding the signer's key and certificate.
class TokenSigningTest : public SigningTest {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!std::filesystem::exists(kModule)) GTEST_SKIP() << "SoftHSM2 is not installed";
        const auto dir = stores.User().parent_path() / "softhsm";
        std::filesystem::create_directories(dir / "tokens");
        // The token files live beside the temporary stores, so a token installed for the user is
        // neither seen nor changed.
        const auto conf =
            Write("softhsm2.conf", "directories.tokendir = " + (dir / "tokens").string() +
                                       "\nobjectstore.backend = file\n"
                                       "log.level = ERROR\n");
        ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);
        ASSERT_EQ(std::system("softhsm2-util --init-token --free --label qo-test --pin 1234 "
                              "--so-pin 5678 >/dev/null"),
                  0);
        // The key goes in as a PKCS#8 file, the certificate through libp11.
        const auto key = Write("token-key.pem", PlainKeyPem());
        // The id 01 and the label signer are repeated when the certificate is stored below; the
        // shared id is what pairs the two objects on the token.
        ASSERT_EQ(std::system(("softhsm2-util --import '" + key.string() +
                               "' --token qo-test --label signer --id 01 --pin 1234 >/dev/null")
                                  .c_str()),
                  0);
        PKCS11_CTX* ctx = PKCS11_CTX_new();
        PKCS11_SLOT* slots = nullptr;
        unsigned int n = 0;
        bool stored = false;
        if (PKCS11_CTX_load(ctx, kModule) == 0) {
            if (PKCS11_enumerate_slots(ctx, &slots, &n) == 0) {
                PKCS11_SLOT* slot = PKCS11_find_token(ctx, slots, n);
                unsigned char id[] = {0x01};
                char label[] = "signer";
                // Each step needs the one before it, and the chain stops at the first failure. The
                // 1 opens a read-write session, which storing requires, and the 0 logs in as the
                // user, not the security officer.
                stored = slot && PKCS11_open_session(slot, 1) == 0 &&
                         PKCS11_login(slot, 0, "1234") == 0 &&
                         PKCS11_store_certificate(slot->token, cert.cert.get(), label, id, 1,
                                                  nullptr) == 0;
                // The order of cleanup matters: slots first, then the module, then the context.
                PKCS11_release_all_slots(ctx, slots, n);
            }
            PKCS11_CTX_unload(ctx);
        }
        PKCS11_CTX_free(ctx);
        // Checked only after the cleanup, because a failed ASSERT returns from SetUp at once.
        ASSERT_TRUE(stored);
    }
    std::string PlainKeyPem() const {
        platform::BioPtr bio(BIO_new(BIO_s_mem()));
        // No cipher is given, so the key is written unencrypted and the import needs no password.
        PEM_write_bio_PKCS8PrivateKey(bio.get(), cert.key.get(), nullptr, nullptr, 0, nullptr,
                                      nullptr);
        char* data = nullptr;
        const long len = BIO_get_mem_data(bio.get(), &data);
        // The pointer leads into the memory of the BIO, so the bytes are copied before the BIO is
        // freed on return.
        return std::string(data, static_cast<size_t>(len));
    }
    void TearDown() override { ::unsetenv("SOFTHSM2_CONF"); }

    // The certificate is read through kUri whatever the argument is. That lets a test store an
    // entry whose own URI names a token that does not exist.
    void ImportToken(const std::string& uri) {
        platform::X509Ptr fromToken = platform::ReadTokenCertificate(kUri);
        ASSERT_EQ(X509_cmp(fromToken.get(), cert.cert.get()), 0);
        platform::NewEntry entry = platform::NewEntry::Certificate(fromToken.get(), "Karta");
        entry.keyKind = platform::KeyKind::Token;
        entry.tokenUri = uri;
        platform::AddToStore(platform::CertStoreAccess::CurrentUser, "MY", entry);
    }

    // ca belongs to the base class and is constructed earlier, so it can issue here.
    test::SigningCert cert = ca.Issue({});
};

TEST_F(TokenSigningTest, TheTokenKeySignsAfterItsPin) {
    ImportToken(kUri);
    TSignDataEDeklaracje list("MY");
    ASSERT_EQ(list.CertificateCount(), 1);
    list.SetCertIndex(0);
    AnswerPassphrase("1234");
    std::string signedData;
    ASSERT_TRUE(list.Sign("<Deklaracja><P>1</P></Deklaracja>", false, signedData))
        << list.LastError()->GetText();
    EXPECT_EQ(Verify(signedData), "OK");
    // The PIN must not appear in what the UI recorded.
    EXPECT_FALSE(ui.TranscriptHas("1234"));
}

TEST_F(TokenSigningTest, WrongPinAndAbsentTokenFailClearly) {
    struct Case {
        const char* name;
        std::string uri;
        const char* pin;  // null: not asked
        const char* reason;
    };
    const Case cases[] = {
        {"wrong PIN", kUri, "0000", "Nieprawidłowy PIN karty"},
        {"absent token", std::string("pkcs11:token=brak?module-path=") + kModule, nullptr,
         "Nie znaleziono karty ani tokenu"},
    };
    for (const Case& c : cases) {
        // Empties the store, so that index 0 is the entry of this case and not the one before.
        std::filesystem::remove_all(stores.User() / "MY");
        ImportToken(c.uri);
        // For the absent token no answer is queued: signing has to fail before a PIN is asked for.
        if (c.pin) AnswerPassphrase(c.pin);
        TSignDataEDeklaracje list("MY");
        list.SetCertIndex(0);
        std::string signedData;
        EXPECT_FALSE(list.Sign("<Deklaracja/>", false, signedData)) << c.name;
        ASSERT_TRUE(list.LastError()) << c.name;
        EXPECT_NE(list.LastError()->GetText().find(c.reason), std::string::npos)
            << c.name << ": " << list.LastError()->GetText();
    }
    // A URI that carries the PIN itself is refused.
    EXPECT_THROW(platform::ParsePkcs11Uri("pkcs11:token=x?pin-value=1234"),
                 platform::CertStoreError);
}

}  // namespace
}  // namespace qo::edeklaracje
