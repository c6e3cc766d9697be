/*
 * Tests the XAdES signer by signing a small declaration and examining the resulting XML. The
 * signed text is checked in two ways: xmlsec1 verifies it through the fixture, and ElementText and
 * Attribute pick out single values to compare. SignerFor prepares a signer with one selected
 * certificate, and the passphrase answers are queued before signing. The failure cases go through
 * TSignDataEDeklaracje instead, since they look at its error id and message.
 */
#include "EDeklaracje/xades_signer.h"

#include <openssl/sha.h>

#include "EDeklaracje/sign_data_edeklaracje.h"
#include "EDeklaracje/zip_routines.h"
#include "lib/packed_string.h"
#include "platform/xml_handles.h"
#include "tests/EDeklaracje/signing_fixture.h"

namespace qo::edeklaracje {
namespace {

// The Polish letters show whether the text survives signing as UTF-8.
const std::string kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Deklaracja xmlns=\"http://crd.gov.pl/wzor/2023/12/29/13064/\"><Naglowek>Zażółć</Naglowek>"
    "<Pozycje><P_1>1234.50</P_1></Pozycje></Deklaracja>";

// The text of the first element of that local name.
std::string ElementText(const std::string& document, const char* name) {
    platform::XmlErrorCollector errors;
    platform::XmlDocPtr doc(
        xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, 0));
    // The markers in angle brackets stand in for a text, so a failed comparison shows whether the
    // document or just the element was at fault.
    if (!doc) return "<not well-formed>";
    platform::XmlXPathContextPtr ctx(xmlXPathNewContext(doc.get()));
    // Matching by local name ignores prefixes, so the ds and xades namespaces need not be
    // registered.
    const std::string xpath = std::string("//*[local-name()='") + name + "']";
    platform::XmlXPathObjectPtr found(
        xmlXPathEvalExpression(platform::ToXmlChar(xpath.c_str()), ctx.get()));
    if (!found || !found->nodesetval || found->nodesetval->nodeNr == 0) return "<missing>";
    return platform::TakeXmlString(xmlNodeGetContent(found->nodesetval->nodeTab[0]));
}

// Finds the value by plain text search, in the first tag that begins with the element name. The
// value starts after the attribute name, the equals sign and the quote: for Id that is 2 + 2 = 4
// characters on. The element and the attribute must both be present, as a failed search is not
// handled.
std::string Attribute(const std::string& document, const char* element, const char* attribute) {
    const size_t at = document.find(std::string("<") + element);
    const size_t a = document.find(std::string(attribute) + "=\"", at);
    const size_t start = a + std::string(attribute).size() + 2;
    return document.substr(start, document.find('"', start) - start);
}

class XadesTest : public SigningTest {
protected:
    // A signer over the MY store with the certificate selected.
    IPodpisElektronicznyPtr SignerFor(const test::SigningCert& c, const std::string& name = "Jan") {
        stores.AddWithPkcs12(c, "tajne", name);
        IPodpisElektronicznyPtr signer(PodpisElektronicznyClass());
        signer->SetListaMagazynCertyfikatowName("MY");
        // Index 0 below is the wanted certificate only while the store holds no other.
        EXPECT_EQ(signer->CertyfikatyCount(), 1);
        signer->SetListaCertyfikatowIndex(0);
        return signer;
    }
    // Deletes the user's MY store, so that the next certificate added is again the only one.
    void TempRemoveMy() { std::filesystem::remove_all(stores.User() / "MY"); }
};

TEST_F(XadesTest, XmlAndZipFormsVerifyWithTheTestCa) {
    const test::SigningCert cert = ca.Issue({});
    IPodpisElektronicznyPtr signer = SignerFor(cert);
    AnswerPassphrase("tajne", 2);

    const std::string xml = signer->PodpiszXML(kDeclaration);
    EXPECT_NE(xml.rfind("<?xml", 0), std::string::npos);
    // The search starts at 1 to pass over the declaration at the very beginning; a second one
    // would have come in with the embedded document.
    EXPECT_EQ(xml.find("<?xml", 1), std::string::npos) << "the copy carries the root only";
    EXPECT_NE(xml.find("<Naglowek>Zażółć</Naglowek>"), std::string::npos);
    // No whitespace between elements, no line breaks in the Base64 texts.
    const size_t root = xml.find("<ds:Signature"), end = xml.rfind('>');
    // The range ends at the last angle bracket, so a line break after the root element would not
    // count.
    EXPECT_EQ(xml.substr(root, end - root).find_first_of("\r\n"), std::string::npos) << xml;
    EXPECT_EQ(Verify(xml), "OK");

    const std::string zip = ZipXML(kDeclaration);
    const std::string signedZip = signer->PodpiszBase64(zip, true);
    // This form begins with a UTF-8 byte order mark of three bytes, which substr(3) takes off
    // before the text is parsed.
    EXPECT_EQ(signedZip.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(ElementText(signedZip.substr(3), "Description"), "BINARY_FORMAT [ZIP]");
    // The first Object in the document holds the archive, and decoding it must give back the same
    // bytes.
    EXPECT_EQ(lib::Base64Decode(ElementText(signedZip.substr(3), "Object")), zip);
    EXPECT_EQ(Verify(signedZip), "OK");

    // The expected digest is computed here from the DER form of the certificate, independently of
    // the signer.
    unsigned char md[SHA256_DIGEST_LENGTH];
    const std::string der = platform::CertificateDer(cert.cert.get());
    SHA256(reinterpret_cast<const unsigned char*>(der.data()), der.size(), md);
    // The content of CertDigest joins the texts of its children; the digest value is the only text
    // among them.
    EXPECT_EQ(ElementText(xml, "CertDigest"),
              lib::Base64Encode(std::string(reinterpret_cast<char*>(md), sizeof md)));
    EXPECT_EQ(ElementText(xml, "MimeType"), "text/xml");
}

TEST_F(XadesTest, OneSignerKeepsItsIdsAndSizesTheBufferFromTheSignature) {
    IPodpisElektronicznyPtr signer = SignerFor(ca.Issue({}));
    // One answer is queued for all the signing calls of this test.
    AnswerPassphrase("tajne");
    const std::string first = signer->PodpiszXML(kDeclaration);
    const std::string second = signer->PodpiszXML(kDeclaration);
    for (const char* element :
         {"ds:Signature", "ds:SignedInfo", "ds:KeyInfo", "ds:Object", "xades:SignedProperties"}) {
        EXPECT_EQ(Attribute(first, element, "Id"), Attribute(second, element, "Id")) << element;
        EXPECT_EQ(Attribute(first, element, "Id").rfind("ID-", 0), 0u) << element;
    }
    // Three characters for the prefix and 36 for the part after it.
    EXPECT_EQ(Attribute(first, "ds:Signature", "Id").size(), 3u + 36u);

    std::vector<char> buffer(first.size() + 1);
    // A buffer as long as the signature is refused, because the closing zero needs one byte more:
    // 5000 characters would take 5001. The second call has that extra byte and succeeds.
    EXPECT_FALSE(signer->PodpiszXML(kDeclaration.c_str(), buffer.data(),
                                    static_cast<std::int32_t>(first.size())));
    ASSERT_TRUE(signer->PodpiszXML(kDeclaration.c_str(), buffer.data(),
                                   static_cast<std::int32_t>(buffer.size())));
    EXPECT_EQ(std::string(buffer.data()), first);
}

TEST_F(XadesTest, IssuerNamesBeyondLatin1AreWrittenAsTheirCommonName) {
    test::SigningCA polish(
        std::vector<std::pair<std::string, std::string>>{{"CN", "Centrum Łódź"}, {"O", "Urząd"}});
    // This second CA needs its own trust entry, as the fixture trusts only its own. Verify is not
    // used here, since it checks against the fixture's CA.
    stores.Trust(polish.Root());
    IPodpisElektronicznyPtr signer = SignerFor(polish.Issue({}));
    AnswerPassphrase("tajne");
    // The organisation is left out of the written name; only the common name remains.
    EXPECT_EQ(ElementText(signer->PodpiszXML(kDeclaration), "X509IssuerName"), "CN=Centrum Łódź");
}

TEST_F(XadesTest, BadInputFailsWithAPolishReasonAndSignsNothing) {
    test::SignerSpec expired;
    // Valid from thirty days ago until yesterday, so the certificate is expired but otherwise in
    // order.
    expired.validFromDays = -30;
    expired.validToDays = -1;
    struct Case {
        const char* name;
        test::SigningCert cert;
        std::string passphrase;  // empty: not asked
        std::string data;
        const char* reason;
        // Only the last row turns this off; its certificate is then stored alone, without a key.
        bool withKey = true;
    };
    Case cases[] = {
        {"not well-formed", ca.Issue({}), "", "<Deklaracja><a></Deklaracja>",
         "nie jest poprawnym dokumentem XML"},
        {"expired", ca.Issue(expired), "", kDeclaration, "Certyfikat utracił ważność"},
        {"wrong passphrase", ca.Issue({}), "zle", kDeclaration, "Nieprawidłowe hasło"},
        {"no key", ca.Issue({}), "", kDeclaration, "Certyfikat nie ma klucza prywatnego", false},
    };
    for (Case& c : cases) {
        // Leaves one certificate in the store for each case, which the count below confirms.
        TempRemoveMy();
        if (c.withKey)
            stores.AddWithPkcs12(c.cert, "tajne", "Jan");
        else
            platform::AddToStore(platform::CertStoreAccess::CurrentUser, "MY",
                                 platform::NewEntry::Certificate(c.cert.cert.get(), "Jan"));
        if (!c.passphrase.empty()) AnswerPassphrase(c.passphrase);
        TSignDataEDeklaracje list("MY");
        ASSERT_EQ(list.CertificateCount(), 1) << c.name;
        list.SetCertIndex(0);
        // Filled beforehand to show that a failed Sign empties the output and does not merely
        // leave it untouched.
        std::string signedData = "x";
        EXPECT_FALSE(list.Sign(c.data, false, signedData)) << c.name;
        EXPECT_EQ(signedData, "") << c.name;
        ASSERT_TRUE(list.LastError()) << c.name;
        EXPECT_EQ(list.LastError()->GetId(), 1) << c.name;
        const std::string text = list.LastError()->GetText();
        // The message opens with the name of the stored certificate, here Jan, and gives the
        // particular reason inside the brackets.
        EXPECT_EQ(text.rfind("(Jan) Wystąpił błąd podczas podpisywania dokumentu (", 0), 0u)
            << c.name << ": " << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
    }
}

}  // namespace
}  // namespace qo::edeklaracje
