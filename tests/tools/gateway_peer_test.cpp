// The local gateway peer, spoken to over HTTPS as the ministry's clients speak to the real
// services: every answer it gives, every request it must refuse, and its scripted faults.

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include "tests/support/gateway_peer_process.h"
#include "tests/support/test_paths.h"

namespace {

using qo::test::GatewayPeerProcess;

constexpr char kAuthNs[] = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";
constexpr char kUbdNs[] = "http://www.mf.gov.pl/schematy/DI/UslugiUBD/2013/11/05";

std::string Base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(n);
    return out;
}

std::string Md5Hex(const std::string& bytes) {
    unsigned char d[16];
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &len, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : d) hex += {kHex[c >> 4], kHex[c & 15]};
    return hex;
}

std::string AuthBlock(const std::string& kwota = "123.50") {
    return std::string("<podp:DaneAutoryzujace xmlns:podp=\"") + kAuthNs +
           "\"><podp:PESEL>80010111110</podp:PESEL><podp:ImiePierwsze>JAN</podp:ImiePierwsze>"
           "<podp:Nazwisko>KOWALSKI</podp:Nazwisko><podp:DataUrodzenia>1980-01-01</"
           "podp:DataUrodzenia>"
           "<podp:Kwota>" +
           kwota + "</podp:Kwota></podp:DaneAutoryzujace>";
}

std::string Declaration(const std::string& inner = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja "
           "xmlns=\"http://crd.gov.pl/wzor/2024/10/15/13535/\">"
           "<Naglowek><KodFormularza kodSystemowy=\"PIT-11 (29)\">PIT-11</KodFormularza>"
           "<KodUrzedu>0202</KodUrzedu></Naglowek>" +
           inner + "</Deklaracja>";
}

std::string Signed() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ds:Signature "
           "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
           "<ds:Object>" +
           Declaration().substr(38) + "</ds:Object></ds:Signature>";
}

std::string Wrapper(const std::string& document, const std::string& digest,
                    const std::string& kwota = "123.50") {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PodpisDaneAutoryzujace xmlns=\"") +
           kAuthNs +
           "\"><PESEL>80010111110</PESEL><Nazwisko>KOWALSKI</Nazwisko><ImiePierwsze>JAN</"
           "ImiePierwsze>"
           "<DataUrodzenia>1980-01-01</DataUrodzenia><Kwota>" +
           kwota + "</Kwota><FunkcjaSkrotu>MD5</FunkcjaSkrotu><SkrotDokumentu>" + digest +
           "</SkrotDokumentu><Dokument>" + Base64(document) +
           "</Dokument></PodpisDaneAutoryzujace>";
}

// The legacy gateway's rpc/encoded request.
std::string Legacy(const std::string& op, const std::string& payload) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"urn:" +
           op +
           "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<SOAP-ENV:Body><ns1:" +
           op + "><param0 xsi:type=\"xsd:string\">" + payload + "</param0></ns1:" + op +
           "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Ubd(const std::string& op, const std::string& child, const std::string& payload) {
    return std::string(
               "<?xml version=\"1.0\"?><soap:Envelope "
               "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
               "xmlns:ns=\"") +
           kUbdNs + "\"><soap:Header/><soap:Body><ns:" + op + "><ns:" + child + ">" + payload +
           "</ns:" + child + "></ns:" + op + "></soap:Body></soap:Envelope>";
}

struct Reply {
    int http = 0;  // 0: no complete reply
    std::string body;
};

std::string Tag(const std::string& body, const std::string& name) {
    std::smatch m;
    std::regex re("<(?:ns:)?" + name + ">([^<]*)</");
    return std::regex_search(body, m, re) ? m[1].str() : "";
}

class GatewayPeer : public ::testing::Test {
protected:
    void Start(const std::string& script = "") {
        dir_ = std::filesystem::temp_directory_path() /
               ("qo-peer-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::vector<std::string> extra;
        if (auto ministry = qo::test::MinistryDir())
            extra = {"--auth-schema", (*ministry / "common/sig-2008_v2-0.xsd").string()};
        peer_ = std::make_unique<GatewayPeerProcess>(QO_GATEWAY_PEER, dir_, script, extra);
    }
    void TearDown() override {
        peer_.reset();
        std::filesystem::remove_all(dir_);
    }

    Reply Post(const std::string& action, const std::string& body,
               const char* type = "text/xml; charset=utf-8") {
        httplib::SSLClient client("127.0.0.1", peer_->Port());
        client.set_ca_cert_path(peer_->CaCertificate().c_str());
        client.enable_server_certificate_verification(true);
        auto res =
            client.Post("/uslugi/dokumenty", {{"SOAPAction", "\"" + action + "\""}}, body, type);
        if (!res) return {};
        return {res->status, res->body};
    }

    std::filesystem::path dir_;
    std::unique_ptr<GatewayPeerProcess> peer_;
};

TEST_F(GatewayPeer, LegacyUnsignedDocumentIsProcessedAndGetsItsReceipt) {
    Start();
    Reply sent = Post("urn:sendUnsignDocument",
                      Legacy("sendUnsignDocument", Base64(Declaration(AuthBlock()))));
    ASSERT_EQ(sent.http, 200) << sent.body;
    EXPECT_EQ(Tag(sent.body, "status"), "301");
    std::string ref = Tag(sent.body, "refId");
    ASSERT_EQ(ref.size(), 32u) << sent.body;

    Reply first = Post("urn:requestUPO#requestUPO", Legacy("requestUPO", ref));
    EXPECT_EQ(Tag(first.body, "status"), "302");
    Reply second = Post("urn:requestUPO", Legacy("requestUPO", ref));
    EXPECT_EQ(Tag(second.body, "status"), "200");
    EXPECT_NE(second.body.find("&lt;Potwierdzenie"), std::string::npos) << second.body;
    EXPECT_NE(second.body.find("&lt;NumerReferencyjny&gt;" + ref), std::string::npos);
    EXPECT_NE(second.body.find("&lt;KodUrzedu&gt;0202"), std::string::npos);

    Reply unknown =
        Post("urn:requestUPO", Legacy("requestUPO", "0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(Tag(unknown.body, "status"), "300");
}

TEST_F(GatewayPeer, DocumentsThatBreakTheContractAreRejectedWithTheirStatus) {
    std::string decl = Declaration();
    struct Case {
        const char* name;
        std::string action;
        std::string body;
        std::string status;  // empty: a SOAP Fault with HTTP 500 is expected
        bool needsSchema;
    } cases[] = {
        {"not well-formed", "urn:sendUnsignDocument",
         Legacy("sendUnsignDocument", Base64("<Deklaracja>")), "408", false},
        {"not UTF-8", "urn:sendUnsignDocument", Legacy("sendUnsignDocument", Base64("<a>\xb1</a>")),
         "408", false},
        {"no authorization data", "urn:sendUnsignDocument",
         Legacy("sendUnsignDocument", Base64(decl)), "409", false},
        {"authorization data against its schema", "urn:sendUnsignDocument",
         Legacy("sendUnsignDocument", Base64(Declaration(AuthBlock("12,50")))), "401", true},
        {"signature missing", "urn:sendDocument", Legacy("sendDocument", Base64(decl)), "403",
         false},
        {"signed", "urn:sendDocument", Legacy("sendDocument", Base64(Signed())), "301", false},
        {"UBD wrapper",
         "urn:", Ubd("WyslijNiepodpisanyDokument", "Dokument", Base64(Wrapper(decl, Md5Hex(decl)))),
         "301", false},
        {"UBD wrapper with a wrong digest", "urn:",
         Ubd("WyslijNiepodpisanyDokument", "Dokument", Base64(Wrapper(decl, Md5Hex(decl + " ")))),
         "408", false},
        {"UBD wrapper with two XML declarations", "urn:",
         Ubd("WyslijNiepodpisanyDokument", "Dokument",
             Base64("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Wrapper(decl, Md5Hex(decl)))),
         "408", false},
        {"UBD signed send without a signature",
         "urn:", Ubd("WyslijDokumentPytanie", "Dokument", Base64(decl)), "403", false},
        {"wrong SOAPAction", "urn:sendDocument", Legacy("sendUnsignDocument", Base64(decl)), "",
         false},
        {"legacy operation in SOAP 1.2",
         "urn:", Ubd("sendUnsignDocument", "document", Base64(decl)), "", false},
        {"UBD operation in SOAP 1.1", "urn:WyslijDokumentPytanie",
         Legacy("WyslijDokumentPytanie", Base64(decl)), "", false},
        {"payload not Base64", "urn:sendUnsignDocument", Legacy("sendUnsignDocument", "***"), "",
         false},
        {"envelope not well-formed", "urn:sendUnsignDocument", "<SOAP-ENV:Envelope", "", false},
    };
    Start();
    bool schema = qo::test::MinistryDir().has_value();
    for (const auto& c : cases) {
        if (c.needsSchema && !schema) continue;
        Reply r = Post(c.action, c.body);
        if (c.status.empty()) {
            EXPECT_EQ(r.http, 500) << c.name << ": " << r.body;
            EXPECT_NE(r.body.find("Fault"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(r.http, 200) << c.name;
            EXPECT_EQ(Tag(r.body, "status"), c.status) << c.name << ": " << r.body;
        }
    }
}

TEST_F(GatewayPeer, ScriptedAnswersComeInOrderThenTheDefaultsResume) {
    Start(
        "accept 302\nsequence 301 303 200\nsend 101\nsend empty\nsend drop\nsend fault\nsend http "
        "503\n"
        "poll 102\n");
    std::string body = Legacy("sendUnsignDocument", Base64(Declaration(AuthBlock())));
    Reply r101 = Post("urn:sendUnsignDocument", body);
    EXPECT_EQ(Tag(r101.body, "status"), "101");
    Reply empty = Post("urn:sendUnsignDocument", body);
    EXPECT_EQ(empty.http, 200);
    EXPECT_TRUE(empty.body.empty());
    EXPECT_EQ(Post("urn:sendUnsignDocument", body).http, 0) << "dropped connection";
    Reply fault = Post("urn:sendUnsignDocument", body);
    EXPECT_EQ(fault.http, 500);
    EXPECT_NE(fault.body.find("<faultstring>"), std::string::npos);
    EXPECT_EQ(Post("urn:sendUnsignDocument", body).http, 503);

    Reply accepted = Post("urn:sendUnsignDocument", body);
    EXPECT_EQ(Tag(accepted.body, "status"), "302");
    std::string ref = Tag(accepted.body, "refId");
    std::string statuses;
    for (int i = 0; i < 5; ++i)
        statuses += Tag(Post("urn:requestUPO", Legacy("requestUPO", ref)).body, "status") + " ";
    EXPECT_EQ(statuses, "102 301 303 200 200 ");
}

TEST_F(GatewayPeer, UbdStatusRequestAnswersInSoap12) {
    Start("sequence 200\n");
    std::string decl = Declaration();
    Reply sent = Post(
        "urn:", Ubd("WyslijNiepodpisanyDokument", "Dokument", Base64(Wrapper(decl, Md5Hex(decl)))),
        "application/soap+xml; charset=utf-8");
    std::string ref = Tag(sent.body, "refId");
    ASSERT_FALSE(ref.empty()) << sent.body;
    Reply upo = Post("urn:", Ubd("PobierzUpoPytanie", "NumerReferencyjny", ref));
    EXPECT_NE(upo.body.find("http://www.w3.org/2003/05/soap-envelope"), std::string::npos);
    EXPECT_EQ(Tag(upo.body, "status"), "200");
    EXPECT_NE(upo.body.find("<Upo>&lt;?xml"), std::string::npos) << upo.body;
}

TEST(GatewayPeerCommandLine, UsageErrorsAndFilesHaveTheirExitCodes) {
    auto dir =
        std::filesystem::temp_directory_path() / ("qo-peer-cli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "bad.txt") << "send maybe\n";
    struct Case {
        const char* args;
        int exit;
    } cases[] = {
        {"--help", 0},           {"--version", 0},    {"--frobnicate", 2},
        {"--port", 2},           {"--port 70000", 2}, {"--script /nonexistent/rules.txt", 3},
        {"--script bad.txt", 2},
    };
    for (const auto& c : cases) {
        std::string cmd = "cd '" + dir.string() + "' && '" + QO_GATEWAY_PEER + "' " + c.args +
                          " --dir '" + (dir / "peer").string() + "' >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.exit) << c.args;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
