/*
 * Checks the client that wraps declarations in SOAP envelopes, posts them and interprets the
 * replies. The transport is replaced by a function that records the request and returns a prepared
 * reply, so no network is involved. The signature type selects envelope, operation and host, and
 * the requests are compared byte for byte. On the way back, the reply is turned into a status, a
 * text, a reference number and an error that stays pending until it is read. Service hosts are set
 * inside a temporary registry, which has to exist before they are written.
 */
#include "EDeklaracje/send_data_edeklaracje.h"

#include <gtest/gtest.h>

#include "tests/EDeklaracje/engine_test_support.h"

namespace qo::edeklaracje {
namespace {

const std::string UBDHead =
    "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:ns=\"http://www.mf.gov.pl/schematy/DI/UslugiUBD/2013/11/05\"><soap:Header/>"
    "<soap:Body>";
// The final CRLF belongs to the expected bytes, because a posted body ends with a line break.
const std::string UBDTail = "</soap:Body></soap:Envelope>\r\n";

// The operation name goes in three times: in the ns1 namespace and in the opening and closing
// element. The content is inserted as it is, so callers pass text that is already Base64 or
// XML-escaped.
std::string Legacy(const std::string& operation, const std::string& content) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"urn:" +
           operation +
           "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
           "<ns1:" +
           operation + "><param0 xsi:type=\"xsd:string\">" + content +
           "</param0></ns1:" + operation + "></SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
}

// The child element depends on the operation: sends carry Dokument, while the status request
// carries NumerReferencyjny. As in Legacy, the content must arrive already encoded.
std::string UBD(const std::string& operation, const std::string& child,
                const std::string& content) {
    return UBDHead + "<ns:" + operation + "><ns:" + child + ">" + content + "</ns:" + child +
           "></ns:" + operation + ">" + UBDTail;
}

struct Posted {
    std::string url;
    std::string body;
    std::vector<lib::THTTPHeader> headers;
    // Tells a request that was never posted from one that was, and reveals repeated posts.
    int count = 0;
};

// A client whose transport records the request and answers with `reply`.
TSendDataEDeklaracje Client(Posted& posted, lib::THTTPPostResult reply, TSignatureType type,
                            bool test = false) {
    TSendDataEDeklaracje client;
    client.SetSignatureType(type);
    client.SetGatewayTest(test);
    // Holds a reference to posted, which therefore has to outlive the client, and its own copy of
    // the reply, which stays the same for every call.
    client.Post = [&posted, reply](const std::string& url, const std::string& body,
                                   const std::vector<lib::THTTPHeader>& headers) {
        // Overwrites the whole record with the latest request but carries the counter on, so the
        // first call gives 0 + 1 = 1.
        posted = {url, body, headers, posted.count + 1};
        return reply;
    };
    return client;
}

class SendDataTest : public ::testing::Test {
protected:
    // The registry is a member, so it is already constructed when this body sets the hosts. The
    // two gateway hosts are left empty, which makes the gateway cases expect the built-in
    // addresses.
    SendDataTest() { test::SetServiceHosts("", "", "ubd.example:8443", "test-ubd.example"); }
    qo::test::TempRegistry registry;
};

TEST_F(SendDataTest, RequestsGoldenBytes) {
    // 57 bytes give exactly 76 Base64 characters: the line break stays inside the element.
    const std::string data57(57, 'x');
    std::string line57;
    // Three input bytes "xxx" encode to "eHh4", so 57 bytes are 19 groups and 19 * 4 = 76
    // characters.
    for (int i = 0; i < 19; ++i) line57 += "eHh4";
    struct Case {
        const char* name;
        // Decides both envelope and host. Types 3, 4, 6 and 7 go to the UBD host, while stMPO_UBD,
        // despite its name, is expected at the gateway with the legacy envelope.
        TSignatureType type;
        int call;  // 0 with certificate, 1 without, 2 status
        // Both travel as Base64: "abc" becomes "YWJj" and "zip" becomes "emlw". For type 0 an
        // attachment switches to a different operation and envelope; for type 6 it is dropped.
        std::string data, attachment;
        // Selects the test host of the service instead of the production one.
        bool test;
        std::string url, action, body;
    } cases[] = {
        {"type 0", stCert_EDEK, 0, "abc", "", false,
         "https://bramka.e-deklaracje.mf.gov.pl/uslugi/dokumenty", "\"urn:sendDocument\"",
         Legacy("sendDocument", "YWJj")},
        {"type 0 with attachment", stCert_EDEK, 0, "abc", "zip", true,
         "https://test-bramka.edeklaracje.gov.pl/uslugi/dokumenty",
         "\"urn:sendDocumentWithAttachment\"",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
         "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsd=\"https://bramka.e-deklaracje.mf.gov.pl/xsd\"><soapenv:Header/><soapenv:Body>"
         "<xsd:sendDocumentWithAttachment><!--Optional:--><xsd:attachment>emlw</xsd:attachment>"
         "<xsd:document>YWJj</xsd:document></xsd:sendDocumentWithAttachment></soapenv:Body>"
         "</soapenv:Envelope>\r\n"},
        {"type 1", stPIT_EDEK, 1, "abc", "", false,
         "https://bramka.e-deklaracje.mf.gov.pl/uslugi/dokumenty", "\"urn:sendUnsignDocument\"",
         Legacy("sendUnsignDocument", "YWJj")},
        {"type 2 status", stMPO_EDEK, 2, "", "", true,
         "https://test-bramka.edeklaracje.gov.pl/uslugi/dokumenty", "\"urn:requestUPO#requestUPO\"",
         Legacy("requestUPO", "R&amp;1&lt;")},
        {"type 5", stMPO_UBD, 1, "abc", "", false,
         "https://bramka.e-deklaracje.mf.gov.pl/uslugi/dokumenty", "\"urn:sendUnsignDocument\"",
         Legacy("sendUnsignDocument", "YWJj")},
        {"type 3", stCert_UBD, 0, data57, "", false, "https://ubd.example:8443/uslugi/dokumenty",
         "\"urn:\"", UBD("WyslijDokumentPytanie", "Dokument", line57 + "\r\n")},
        {"type 4", stPIT_UBD, 1, "abc", "", true, "https://test-ubd.example/uslugi/dokumenty",
         "\"urn:\"", UBD("WyslijNiepodpisanyDokument", "Dokument", "YWJj")},
        {"type 6 leaves the attachment", stCertZ_UBD, 0, "abc", "zip", false,
         "https://ubd.example:8443/uslugi/dokumenty", "\"urn:\"",
         UBD("WyslijDokumentZbiorczyPytanie", "Dokument", "YWJj")},
        {"type 7", stPITZ_UBD, 1, "abc", "", false, "https://ubd.example:8443/uslugi/dokumenty",
         "\"urn:\"", UBD("WyslijNiepodpisanyDokumentZbiorczyPytanie", "Dokument", "YWJj")},
        {"type 4 status", stPIT_UBD, 2, "", "", false, "https://ubd.example:8443/uslugi/dokumenty",
         "\"urn:\"", UBD("PobierzUpoPytanie", "NumerReferencyjny", "R&amp;1&lt;")},
    };
    for (const Case& c : cases) {
        Posted posted;
        TSendDataEDeklaracje client =
            Client(posted, {200, "<status>200</status>", ""}, c.type, c.test);
        // Contains characters special to XML, so the status cases show that the reference is
        // escaped to "R&amp;1&lt;".
        client.SetNrRef("R&1<");
        if (c.call == 0) client.SendDataWithCert(c.data, c.attachment);
        if (c.call == 1) client.SendDataWithoutCert(c.data);
        if (c.call == 2) client.RefreshStatusAndUPO();
        // Stops here if nothing was posted, as the remaining checks would compare an empty record.
        ASSERT_EQ(posted.count, 1) << c.name;
        EXPECT_EQ(posted.url, c.url) << c.name;
        EXPECT_EQ(posted.body, c.body) << c.name;
        ASSERT_EQ(posted.headers.size(), 2u) << c.name;
        EXPECT_EQ(posted.headers[0].name, "SOAPAction") << c.name;
        // The quotes are part of the header value. Gateway cases name their operation in it, while
        // UBD cases send the bare "urn:" and name the operation in the body alone.
        EXPECT_EQ(posted.headers[0].value, c.action) << c.name;
        EXPECT_EQ(posted.headers[1].name, "Content-Type") << c.name;
        EXPECT_EQ(posted.headers[1].value, "text/xml; charset=utf-8") << c.name;
    }
}

TEST_F(SendDataTest, RepliesAndFailures) {
    struct Case {
        const char* name;
        // Also sets how strictly the reply is read: legacy types need the lower-case tags with the
        // ns: prefix, while UBD types accept bare tags in any case.
        TSignatureType type;
        bool status;  // status request, else a send without certificate
        lib::THTTPPostResult reply;
        bool ok;
        // A failed send leaves 0, whereas a failed status request keeps the earlier status.
        int statusAfter;
        // The text is empty after every failure. The reference is lost by a failed send but
        // survives a status request, whether that succeeds or not.
        std::string text, ref;
        // 0 means no error, 3 an empty reply, and 2 the other failures, whose message quotes the
        // transport error, the reply body or "nieznany" for a status that is not a number. HTTP
        // 500 fails even when its body holds a status of 200.
        int errorId;
        std::string error;
    } cases[] = {
        {"legacy send",
         stPIT_EDEK,
         false,
         {200,
          "<ns:refId>ABC</ns:refId><ns:status>301</ns:status><ns:statusOpis>Dokument w "
          "trakcie przetwarzania</ns:statusOpis>",
          ""},
         true,
         301,
         "Dokument w trakcie przetwarzania",
         "ABC",
         0,
         ""},
        {"UBD tags in any case, references resolved",
         stPIT_UBD,
         false,
         {200,
          "<RefId>X1</RefId><Status>200</Status><StatusOpis>Przyj&#281;to &amp; "
          "zako&#x144;czono</StatusOpis>",
          ""},
         true,
         200,
         "Przyjęto & zakończono",
         "X1",
         0,
         ""},
        {"legacy needs the prefix",
         stPIT_EDEK,
         false,
         {200, "<Status>200</Status>", ""},
         false,
         0,
         "",
         "",
         2,
         "Wystąpił problem połączeniem: \"<Status>200</Status>\""},
        {"letters in the status",
         stPIT_UBD,
         false,
         {200, "<status>abc</status>", ""},
         false,
         0,
         "",
         "",
         2,
         "Wystąpił problem połączeniem: \"nieznany\""},
        {"empty reply",
         stPIT_UBD,
         false,
         {200, "", ""},
         false,
         0,
         "",
         "",
         3,
         "Wystąpił problem z połączeniem."},
        {"transport error",
         stPIT_UBD,
         false,
         {0, "", "Błąd połączenia: refused"},
         false,
         0,
         "",
         "",
         2,
         "Wystąpił problem połączeniem: \"Błąd połączenia: refused\""},
        {"HTTP 500 fault with a status",
         stPIT_UBD,
         false,
         {500, "<Fault><status>200</status></Fault>", ""},
         false,
         0,
         "",
         "",
         2,
         "Wystąpił problem połączeniem: \"<Fault><status>200</status></Fault>\""},
        {"status request keeps the reply",
         stCert_EDEK,
         true,
         {200, "<ns:status>200</ns:status><ns:statusOpis>UPO</ns:statusOpis>", ""},
         true,
         200,
         "UPO",
         "OLD",
         0,
         ""},
        {"failed status request keeps the reference",
         stCert_EDEK,
         true,
         {200, "", ""},
         false,
         7,
         "",
         "OLD",
         3,
         "Wystąpił problem z połączeniem."},
    };
    for (const Case& c : cases) {
        Posted posted;
        TSendDataEDeklaracje client = Client(posted, c.reply, c.type);
        // A known starting value makes it visible whether a call replaces, clears or keeps the
        // reference.
        client.SetNrRef("OLD");
        if (c.status) {
            // A status case needs a client that has already had a successful answer. This one
            // reaches status 7 first, so the failing case can prove that 7 is still there
            // afterwards.
            TSendDataEDeklaracje warm =
                Client(posted, {200, "<ns:status>7</ns:status>", ""}, c.type);
            warm.SetNrRef("OLD");
            ASSERT_TRUE(warm.RefreshStatusAndUPO());
            client = std::move(warm);
            // The moved client still has the transport that answers with status 7, so it is
            // replaced by one giving the reply of the case.
            client.Post = [r = c.reply](const std::string&, const std::string&,
                                        const std::vector<lib::THTTPHeader>&) { return r; };
        }
        const bool ok = c.status ? client.RefreshStatusAndUPO() : client.SendDataWithoutCert("d");
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(client.Status(), c.statusAfter) << c.name;
        EXPECT_EQ(client.StatusOpis(), c.text) << c.name;
        EXPECT_EQ(client.NrRef(), c.ref) << c.name;
        // A status request keeps the raw reply as output data; the empty reply is left out of this
        // comparison.
        if (c.status && !c.reply.body.empty()) {
            EXPECT_EQ(client.OutputData(), c.reply.body) << c.name;
        }
        // Reading the error also removes it, so it is held in a variable for both checks, and the
        // second LastError() below must return nothing.
        const IErrorPtr error = client.LastError();
        EXPECT_EQ(error ? error->GetId() : 0, c.errorId) << c.name;
        EXPECT_EQ(error ? error->GetText() : "", c.error) << c.name;
        EXPECT_FALSE(client.LastError()) << c.name;
    }
}

TEST_F(SendDataTest, UnreadErrorFailsTheNextCall) {
    Posted posted;
    lib::THTTPPostResult reply{200, "", ""};
    TSendDataEDeklaracje client;
    client.SetSignatureType(stPIT_UBD);
    // Captures reply by reference, unlike Client(), so changing the variable between calls changes
    // the next answer.
    client.Post = [&](const std::string&, const std::string&,
                      const std::vector<lib::THTTPHeader>&) {
        ++posted.count;
        return reply;
    };
    // Fails on the empty reply and leaves its error unread on purpose.
    EXPECT_FALSE(client.SendDataWithoutCert("d"));
    reply.body = "<status>200</status><refid>R</refid>";
    // The request goes out and its reply is processed, as the reference "R" shows, but the result
    // is false because the earlier error is still pending.
    EXPECT_FALSE(client.SendDataWithoutCert("d"));
    EXPECT_EQ(client.NrRef(), "R");
    // Reading the error clears it, which lets the same call succeed on the next line.
    ASSERT_TRUE(client.LastError());
    EXPECT_TRUE(client.SendDataWithoutCert("d"));
    // All three calls reached the transport, so a false result does not mean that nothing was
    // sent.
    EXPECT_EQ(posted.count, 3);
}

TEST_F(SendDataTest, NoAnswerOnlyWhenTheRequestMayHaveGoneOut) {
    struct Case {
        lib::THTTPPostResult reply;
        // True where the server may have received the document without a usable answer coming
        // back: a timeout, a connection closed without a reply, or an empty 200. A refused
        // connection never delivered the request, and a reply with a status is an answer, so both
        // give false.
        bool noAnswer;
    } cases[] = {
        {{0, "", "Przekroczono czas oczekiwania na serwer: Operation timed out"}, true},
        {{0, "", "Błąd połączenia: Empty reply from server"}, true},
        {{200, "", ""}, true},
        {{0, "", "Błąd połączenia: Failed to connect to 127.0.0.1 port 1: Connection refused"},
         false},
        {{200, "<status>301</status>", ""}, false},
    };
    for (const Case& c : cases) {
        Posted posted;
        TSendDataEDeklaracje client = Client(posted, c.reply, stPIT_UBD);
        // The result is ignored, since the flag is what separates these cases, failed sends among
        // them.
        client.SendDataWithoutCert("d");
        EXPECT_EQ(client.NoAnswer(), c.noAnswer) << c.reply.error << c.reply.body;
    }
}

TEST(SendDataHosts, UBDWithoutHostPostsNothing) {
    qo::test::TempRegistry registry;
    // Only the second host, the gateway's test host, is set, so a UBD client in test mode finds no
    // address.
    test::SetServiceHosts("", "127.0.0.1:9", "", "");
    Posted posted;
    TSendDataEDeklaracje client =
        Client(posted, {200, "<status>200</status>", ""}, stPIT_UBD, true);
    EXPECT_FALSE(client.SendDataWithoutCert("d"));
    // The address is checked before the transport is called, so the failure shows up purely as an
    // error.
    EXPECT_EQ(posted.count, 0);
    const IErrorPtr error = client.LastError();
    ASSERT_TRUE(error);
    EXPECT_EQ(
        error->GetText(),
        "Wystąpił problem połączeniem: \"Nie ustawiono adresu usługi UBD (wartość HostUBDTest "
        "w kluczu Software\\OrvikSD\\EDeklaracje).\"");

    // The gateway takes the host set; one that is more than a host name is refused.
    client.SetSignatureType(stPIT_EDEK);
    // Only the URL matters here: the prepared reply has no ns: prefix, so a legacy send fails, yet
    // it is still posted and recorded.
    client.SendDataWithoutCert("d");
    EXPECT_EQ(posted.url, "https://127.0.0.1:9/uslugi/dokumenty");
    // Changing the setting affects the same client on its next send. The value with a path is not
    // used, and the built-in test address takes its place.
    test::SetServiceHosts("", "evil.example/path?", "", "");
    client.SendDataWithoutCert("d");
    EXPECT_EQ(posted.url, "https://test-bramka.edeklaracje.gov.pl/uslugi/dokumenty");
}

TEST(SOAPBody, LineBreaksBecomeCRLF) {
    // A lone LF, a lone CR and a CRLF pair each become one CRLF, so the pair is not doubled, and a
    // missing final break is added.
    EXPECT_EQ(NormalizeSOAPBody("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd\r\n");
    // Text that already ends in CRLF gets no second one, so normalizing it again changes nothing.
    EXPECT_EQ(NormalizeSOAPBody("a\r\n"), "a\r\n");
}

}  // namespace
}  // namespace qo::edeklaracje
