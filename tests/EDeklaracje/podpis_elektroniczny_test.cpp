/*
 * Runs the signing certificate list against temporary certificate stores. A typical test puts
 * freshly issued certificates into a store, creates a signer with a store filter, selects an entry
 * by index and then reads its names, dates, key state and qualification. The selection has to come
 * first, because those getters describe the selected entry. The stores, the issuing CA and the
 * recorded user interface come from the base fixture and are shared by the helpers and the tests.
 * The closing test needs no store and checks when authorization data counts as empty.
 */
#include "EDeklaracje/podpis_elektroniczny.h"

#include <stdexcept>

#include "EDeklaracje/cert_list.h"
#include "EDeklaracje/sign_data_edeklaracje.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "tests/EDeklaracje/signing_fixture.h"

namespace qo::edeklaracje {
namespace {

using Subject = std::vector<std::pair<std::string, std::string>>;

class SignerListTest : public SigningTest {
protected:
    // Empties the user's MY store before adding the certificate, so with the default store index 0
    // can only be this one. Another store name would still clear MY alone.
    void Only(const test::SigningCert& c, const std::string& friendlyName = {},
              const std::string& store = "MY") {
        std::filesystem::remove_all(stores.User() / "MY");
        platform::AddToStore(platform::CertStoreAccess::CurrentUser, store,
                             platform::NewEntry::Certificate(c.cert.get(), friendlyName));
    }
    IPodpisElektronicznyPtr Listed(const std::string& filter = "MY") {
        // A new signer for each call starts with no selection, so nothing carries over from the
        // previous case of a loop.
        IPodpisElektronicznyPtr signer(PodpisElektronicznyClass());
        signer->SetListaMagazynCertyfikatowName(filter);
        return signer;
    }
};

TEST_F(SignerListTest, CaptionsNameTheCertificateAndItsValidity) {
    test::SigningCA unknown(Subject{{"CN", "Obce CA"}});
    test::SignerSpec expired, noCn;
    // The validity runs from 30 days back to one day back, so it has ended by the time the test
    // runs.
    expired.validFromDays = -30;
    expired.validToDays = -1;
    // Replaces the whole subject, leaving no common name, so the caption has to fall back to the
    // organization.
    noCn.subject = {{"O", "Firma Sp. z o.o."}};
    struct Case {
        const char* name;
        test::SigningCert cert;
        std::string friendlyName;
        std::string caption;
    };
    // The first three cases fix the order of the name: friendly name, then common name, then
    // organization. The last three keep the common name and add a suffix for the problem found
    // with the certificate or its chain.
    Case cases[] = {
        {"friendly name", ca.Issue({}), "Mój podpis", "Mój podpis"},
        {"common name", ca.Issue({}), "", "Jan Testowy"},
        {"organization", ca.Issue(noCn), "", "Firma Sp. z o.o."},
        {"expired", ca.Issue(expired), "",
         "Jan Testowy >>>(Invalid - nieważny)[Expired - Przedawniony]"},
        {"unknown CA", unknown.Issue({}), "",
         "Jan Testowy >>>(Chain unvalidated - niewłaściwy łańcuch)[UnknownCA - Nieznany dostawca "
         "certyfikatu]"},
        {"self-signed", test::SigningCA::SelfSigned({}), "",
         "Jan Testowy >>>(SelfSigned - podpis własny)"},
    };
    for (const Case& c : cases) {
        Only(c.cert, c.friendlyName);
        IPodpisElektronicznyPtr signer = Listed();
        // Stops the test if the list is empty or has leftovers, since the next line reads entry 0.
        ASSERT_EQ(signer->CertyfikatyCount(), 1) << c.name;
        EXPECT_EQ(signer->GetNazwaCertyfikatu(0), c.caption) << c.name;
    }
}

TEST_F(SignerListTest, DescriptionsAndTheQualifiedRule) {
    test::SignerSpec full, critical, qc;
    full.subject = {{"C", "PL"},
                    {"ST", "mazowieckie"},
                    {"L", "Warszawa"},
                    {"O", "Urząd"},
                    {"OU", "Kadry"},
                    {"CN", "Jan Kowalski"},
                    {"emailAddress", "jan@example.pl"},
                    {"GN", "Łukasz"},
                    {"SN", "Kowalski"},
                    {"serialNumber", "PNOPL-80010111110"}};
    // The "email:" prefix is expected to be gone from the description, which shows just the
    // address in its last line.
    full.subjectAltName = "email:jan@example.pl";
    critical.criticalPolicies = true;
    qc.qcStatements = true;

    Only(ca.Issue(full));
    IPodpisElektronicznyPtr signer = Listed();
    signer->SetListaCertyfikatowIndex(0);
    // Each attribute becomes one "label = value" line closed by CRLF, including the last one.
    EXPECT_EQ(signer->getSubject(),
              "Kraj = PL\r\nWojewództwo = mazowieckie\r\nMiasto = Warszawa\r\nOrganizacja = "
              "Urząd\r\nJednostka organizacyjna = Kadry\r\nNazwa powszechna = Jan Kowalski\r\n"
              "e-mail = jan@example.pl\r\nImię = Łukasz\r\nNazwisko = Kowalski\r\nNumer seryjny = "
              "PNOPL-80010111110\r\nAlternatywna nazwa = jan@example.pl\r\n");
    // The issuer has just an organization and a common name; attributes that are absent produce no
    // line.
    EXPECT_EQ(signer->getIssuer(),
              "Organizacja = Testy\r\nNazwa powszechna = Testowe CA podpisu\r\n");
    EXPECT_EQ(signer->getIssuerName(), "Testowe CA podpisu");
    EXPECT_EQ(signer->getIssuerCM(), "Testowe CA podpisu");
    // Only() stores the certificate without a key, so the signer must report that there is none.
    EXPECT_FALSE(signer->sprKluczPrywatny());
    EXPECT_GT(signer->sprDateTo(), signer->sprDateFrom());

    struct Case {
        const char* name;
        test::SigningCert cert;
        bool qualified;
    };
    Case cases[] = {{"plain", ca.Issue({}), false},
                    {"critical policies", ca.Issue(critical), true},
                    {"qcStatements", ca.Issue(qc), true}};
    for (const Case& c : cases) {
        Only(c.cert);
        IPodpisElektronicznyPtr s = Listed();
        // Even a certificate that meets the rule gives false until it is selected.
        EXPECT_FALSE(s->isQualified()) << c.name << ": nothing selected";
        s->SetListaCertyfikatowIndex(0);
        EXPECT_EQ(s->isQualified(), c.qualified) << c.name;
    }
}

TEST_F(SignerListTest, SelectionOutOfRangeLeavesNothingSelected) {
    // Stored together with its PKCS#12 key, so sprKluczPrywatny can become true; index 0 is the
    // only valid one.
    stores.AddWithPkcs12(ca.Issue({}), "tajne");
    IPodpisElektronicznyPtr signer = Listed();
    // The valid index stands between invalid ones on purpose: 5 comes after 0, so it must wipe the
    // subject, dates and key state that 0 loaded.
    for (int index : {-1, 1, 0, 5}) {
        signer->SetListaCertyfikatowIndex(index);
        const bool selected = index == 0;
        // The index is kept as given even when out of range, so reading back 5 does not mean that
        // something is selected.
        EXPECT_EQ(signer->GetListaCertyfikatowIndex(), index);
        EXPECT_EQ(signer->sprKluczPrywatny(), selected) << index;
        EXPECT_EQ(signer->getSubject().empty(), !selected) << index;
        EXPECT_EQ(signer->sprDateFrom() != 0, selected) << index;
    }
}

TEST_F(SignerListTest, AnotherCertificateOfTheOpenStoreIsTakenWithoutReopeningIt) {
    platform::AddToStore(platform::CertStoreAccess::CurrentUser, "MY",
                         platform::NewEntry::Certificate(ca.Issue({}).cert.get(), "A"));
    platform::AddToStore(platform::CertStoreAccess::CurrentUser, "MY",
                         platform::NewEntry::Certificate(ca.Issue({}).cert.get(), "B"));
    // Both certificates come from the same default specification, so the friendly name is what
    // tells them apart.
    IPodpisElektronicznyPtr signer = Listed();
    ASSERT_EQ(signer->CertyfikatyCount(), 2);
    signer->SetListaCertyfikatowIndex(0);
    const std::string first = signer->FriendlyName();
    // With the files deleted, index 1 can be served only from the store already opened for index
    // 0.
    std::filesystem::remove_all(stores.User() / "MY");
    signer->SetListaCertyfikatowIndex(1);
    // The order of entries is not assumed: if index 0 gave "A", index 1 must give "B", and the
    // other way round.
    EXPECT_EQ(signer->FriendlyName(), first == "A" ? "B" : "A");
}

TEST_F(SignerListTest, DefaultStoresAndTheCertificationList) {
    platform::AddToStore(platform::CertStoreAccess::CurrentUser, "MY",
                         platform::NewEntry::Certificate(ca.Issue({}).cert.get(), "A"));
    platform::AddToStore(platform::CertStoreAccess::CurrentUser, "TrustedPeople",
                         platform::NewEntry::Certificate(ca.Issue({}).cert.get(), "B"));
    TCertList list;
    ASSERT_EQ(list.CertificateCount(), 2) << "MY and TrustedPeople, not Root";
    std::vector<std::string> lines;
    list.GetCertificationList(lines);
    const TCert& a = list.GetCertificates(0);
    // The dates are taken from the certificate and formatted with the default settings, so the
    // expected text holds on any day the test runs.
    const auto& f = platform::DefaultFormatSettings();
    EXPECT_EQ(lines.at(0), "A - wystawione przez: Testowe CA podpisu ważny od " +
                               platform::DateToStr(a.DataWaznosciOd(), f) + " do " +
                               platform::DateToStr(a.DataWaznosciDo(), f));
    std::vector<std::string> storeCaptions;
    // Lists three store captions, one more than the two stores counted above: the root store has a
    // caption although its certificates are left out of the default list.
    TCertList::GetListaMagazynow(storeCaptions);
    EXPECT_EQ(storeCaptions,
              (std::vector<std::string>{"Osobisty", "Zaufane główne urzędy certyfikacji",
                                        "Zaufane osoby"}));

    TSignDataEDeklaracje signer("MY");
    std::string out;
    try {
        signer.Sign("<a/>", false, out);
        // Reached only if Sign returned normally, so a missing exception is reported instead of
        // passing unnoticed.
        ADD_FAILURE() << "no range error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "CertIndex \"-1\" poza zakresem.");
    }
    // Index 0 is in range, yet signing empty input must still end in std::logic_error. The message
    // is not compared here.
    signer.SetCertIndex(0);
    EXPECT_THROW(signer.Sign("", true, out), std::logic_error);
}

TEST_F(SignerListTest, BuiltInCaGoesToTheUsersRootAfterTheNotice) {
    // Resetting the installer and emptying Root recreate the state before the first installation;
    // selecting a certificate is what then triggers the notice.
    ResetRootCertificateInstaller();
    std::filesystem::remove_all(stores.User() / "Root");
    Only(ca.Issue({}));
    IPodpisElektronicznyPtr signer = Listed();
    signer->SetListaCertyfikatowIndex(0);
    EXPECT_TRUE(ui.TranscriptHas("Program zainstaluje certyfikaty"));
    const auto root =
        platform::ReadStoreCertificates(platform::CertStoreAccess::CurrentUser, "Root");
    ASSERT_EQ(root.size(), 1u);
    // A SHA-1 digest of 20 bytes written in hex has 40 characters.
    EXPECT_EQ(platform::Thumbprint(root[0].get()).size(), 40u);

    // Installed already: no notice the next time.
    ResetRootCertificateInstaller();
    // The transcript still holds the first notice, which would make the final check fail.
    ui.ClearTranscript();
    IPodpisElektronicznyPtr again = Listed();
    again->SetListaCertyfikatowIndex(0);
    EXPECT_FALSE(ui.TranscriptHas("Program zainstaluje certyfikaty"));
}

TEST(TAuthDataTest, EmptyWithoutAnIdentifierOrAName) {
    struct Case {
        const char* name;
        TAuthData data;
        bool empty;
    };
    // Complete except for the amount, which is optional: this record must not count as empty.
    TAuthData full;
    full.SetPESEL("80010111110");
    full.SetImie("JAN");
    full.SetNazwisko("KOWAL");
    full.SetDataUrodzenia(platform::EncodeDate(1980, 1, 1));
    // Each copy loses exactly one field, so that field alone explains the result. A birth date of
    // 0 stands for no date.
    TAuthData noId = full, noName = full, noDate = full;
    noId.SetPESEL("");
    noName.SetImie("");
    noDate.SetDataUrodzenia(0);
    const Case cases[] = {{"no amount", full, false},
                          {"no identifier", noId, true},
                          {"no first name", noName, true},
                          {"no birth date", noDate, true},
                          {"cleared", TAuthData(), true}};
    for (const Case& c : cases) EXPECT_EQ(c.data.IsEmpty(), c.empty) << c.name;
}

}  // namespace
}  // namespace qo::edeklaracje
