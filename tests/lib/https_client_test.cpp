/*
 * Runs the HTTPS client against TLS servers and proxies on the loopback address, covering
 * certificate checks, replies, transport failures, redirects and the choice of proxy. The fixture
 * puts a test CA into the Root folder, so certificates it issues pass unless a case spoils them. A
 * refused certificate shows up twice, as a message box on the headless backend and as an
 * EHTTPSClientError with the same text. Get raises on such failures, while PostRaw puts them into
 * its result. Remembered proxy credentials live in a singleton, so the fixture resets them around
 * each test.
 */
#include "lib/https_client.h"

#include <cstdlib>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/string_list.h"
#include "platform/ui/headless.h"
#include "tests/support/temp_registry.h"
#include "tests/support/test_tls.h"

namespace qo::lib {
namespace {

namespace ui = platform::ui;

// A test CA in the user's Root folder, a headless window layer for the certificate box.
class HTTPSClientTest : public ::testing::Test {
protected:
    // The members are complete when this body runs, so ca can already supply its certificate.
    // Credentials are reset because an earlier test in the same process may have left a pair
    // behind.
    HTTPSClientTest() {
        folders.Add("Root", "ca.pem", ca.Root().CertPem());
        THTTPAuth::Instance().Reset();
    }
    ~HTTPSClientTest() override {
        // An installed factory may hold references to locals of the test body, which are gone by
        // the time the fixture is destroyed.
        SetGetLoginPasswordForm(nullptr);
        THTTPAuth::Instance().Reset();
    }

    // A server with `cert` answering /hello with "hello".
    std::unique_ptr<test::LoopbackHTTPSServer> Serve(const test::TestCert& cert) {
        // The caller owns the server and has to keep it alive for as long as requests are sent to
        // it.
        auto server = std::make_unique<test::LoopbackHTTPSServer>(cert);
        server->Server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server->Start();
        return server;
    }

    test::TestCA ca;
    test::TempCertFolders folders;
    ui::HeadlessBackend backend;
};

// Only EHTTPSClientError is turned into text; any other exception passes through and fails the
// test. The marker keeps a call without an error apart from one with an empty message.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const EHTTPSClientError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(CertReasons, NamedInFlagOrder) {
    EXPECT_EQ(CertReasonsText(crExpired), "Expiried");
    // Combining flags with | loses the order they were written in, so CertReasonsText itself
    // decides the order of the names, the same as in the full list below.
    EXPECT_EQ(CertReasonsText(crBlocked | crIdentityMismatch | crUnknownCA | crExpired),
              "Expiried, Unknown CA, Identity mismatch, Blocked");
    // 0xFFF sets the twelve lowest bits, and twelve names are expected, one for each bit.
    EXPECT_EQ(CertReasonsText(0xFFFu),
              "Bad Data, Revoked, Not yet valid, Expiried, Invalid signature, Unknown CA, CA "
              "unauthorized, CRL not verified, OCSP not verified, Identity mismatch, No key "
              "usage, Blocked");
    EXPECT_EQ(CertProblemText(crUnknownCA, "e-deklaracje.test"),
              "Wystąpił problem \"Unknown CA\" z certyfikatem strony e-deklaracje.test.");
}

TEST_F(HTTPSClientTest, ServerCertificateCheck) {
    test::CertSpec expired;
    // The whole period lies in the past, ending a day ago, so the time of day at which the test
    // runs makes no difference.
    expired.validFromDays = -30;
    expired.validToDays = -1;
    test::CertSpec notYet;
    notYet.validFromDays = 2;
    notYet.validToDays = 30;
    test::CertSpec otherHost;
    otherHost.commonName = "other.test";
    otherHost.dnsNames = {"other.test"};
    otherHost.ipAddresses = {};
    test::CertSpec allWrong = otherHost;
    allWrong.validFromDays = -30;
    allWrong.validToDays = -1;

    struct Case {
        const char* name;
        test::TestCert cert;
        const char* host;
        // Root makes a self-signed certificate trusted, and Disallowed blocks one even though a
        // trusted CA issued it. Trust doesn't excuse the other checks: the expired certificate
        // placed in Root still fails.
        const char* storeOfCert;  // a store that also gets the server's certificate
        const char* reasons;      // null: the request succeeds
    };
    Case cases[] = {
        {"valid", ca.Issue({}), "127.0.0.1", nullptr, nullptr},
        {"valid by name", ca.Issue({}), "localhost", nullptr, nullptr},
        {"expired", ca.Issue(expired), "127.0.0.1", nullptr, "Expiried"},
        {"not yet valid", ca.Issue(notYet), "127.0.0.1", nullptr, "Not yet valid"},
        {"other host", ca.Issue(otherHost), "127.0.0.1", nullptr, "Identity mismatch"},
        {"self-signed", test::TestCA::SelfSigned({}), "127.0.0.1", nullptr, "Unknown CA"},
        {"self-signed in Root", test::TestCA::SelfSigned({}), "127.0.0.1", "Root", nullptr},
        {"self-signed, expired, other host", test::TestCA::SelfSigned(allWrong), "127.0.0.1",
         nullptr, "Expiried, Unknown CA, Identity mismatch"},
        {"expired also when trusted", test::TestCA::SelfSigned(expired), "127.0.0.1", "Root",
         "Expiried"},
        {"blocked", ca.Issue({}), "127.0.0.1", "Disallowed", "Blocked"},
    };
    // Numbers only the cases that add a certificate: case1.pem, case2.pem and so on. The folders
    // last for the whole test, so a repeated name would clash with an earlier case's file.
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storeOfCert)
            folders.Add(c.storeOfCert, "case" + std::to_string(++n) + ".pem", c.cert.CertPem());
        auto server = Serve(c.cert);
        TMainElHTTPSClient client(true);
        const std::string url = server->Url("/hello", c.host);
        if (!c.reasons) {
            std::ostringstream body;
            EXPECT_EQ(client.Get(url, body), 200);
            EXPECT_EQ(body.str(), "hello");
            EXPECT_TRUE(client.Connected());
            continue;
        }
        const std::string box = "Wystąpił problem \"" + std::string(c.reasons) +
                                "\" z certyfikatem strony " + c.host + ".";
        // Cleared so that a box from an earlier case can't satisfy TranscriptHas below. The answer
        // is queued before the request, because the box appears while Get is still running.
        backend.ClearTranscript();
        backend.AnswerBox("UWAGA!", box, ui::MsgResult::OK);
        EXPECT_EQ(ErrorOf([&] { client.Get(url); }), box);
        EXPECT_TRUE(backend.TranscriptHas(box));
        EXPECT_TRUE(backend.Failures().empty());
        EXPECT_FALSE(client.Connected());
        // The refused certificate is refused again on the next request.
        backend.AnswerBox("UWAGA!", box, ui::MsgResult::OK);
        EXPECT_EQ(ErrorOf([&] { client.Get(url); }), box);
    }
}

// The server sends its own certificate only: the intermediate comes from a CA folder.
TEST_F(HTTPSClientTest, IntermediatesFromTheCAFolders) {
    const test::TestCA intermediate("Pośrednie CA", ca);
    // Root holds ca, but nothing links it to the server's certificate until the intermediate is
    // found, so the first request ends in Unknown CA.
    auto server = Serve(intermediate.Issue({}));
    const std::string box = "Wystąpił problem \"Unknown CA\" z certyfikatem strony 127.0.0.1.";
    backend.AnswerBox("UWAGA!", box, ui::MsgResult::OK);
    EXPECT_EQ(ErrorOf([&] { TMainElHTTPSClient(true).Get(server->Url("/hello")); }), box);
    // Supplies the missing link, after which the same server passes. Both requests use a new
    // client, so no connection or earlier verdict of a client object is carried over.
    folders.Add("CA", "intermediate.pem", intermediate.Root().CertPem(), true);
    EXPECT_EQ(TMainElHTTPSClient(true).Get(server->Url("/hello")), "hello");
}

TEST_F(HTTPSClientTest, RequestsAndReplies) {
    auto cert = ca.Issue({});
    test::LoopbackHTTPSServer server(cert);
    std::string posted, soapAction, expect;
    server.Server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/plain");
    });
    server.Server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    server.Server().Post("/post", [&](const httplib::Request& req, httplib::Response& res) {
        posted = req.body;
        soapAction = req.get_header_value("SOAPAction");
        expect = req.get_header_value("Expect");
        res.status = 202;
        res.set_content("<reply/>", "text/xml");
    });
    server.Start();

    TMainElHTTPSClient client(true);
    int ends = 0;
    client.OnGetEnd = [&](TMainElHTTPSClient& sender) {
        ++ends;
        EXPECT_EQ(&sender, &client);
    };
    EXPECT_EQ(client.Get(server.Url("/hello")), "hello");
    EXPECT_EQ(client.ResponseCode(), 200);
    // An HTTP error status raises nothing: Get returns an empty string instead of the server's
    // text, and the status is read from ResponseCode. OnGetEnd is called for such a reply as well,
    // hence the count of 2.
    EXPECT_EQ(client.Get(server.Url("/missing")), "");
    EXPECT_EQ(client.ResponseCode(), 404);
    EXPECT_EQ(ends, 2);

    platform::StringList lines;
    lines.Add("a");
    lines.Add("b");
    // Without lines the result is 0, which is no HTTP status, so a caller can tell it from a
    // reply.
    EXPECT_EQ(client.Post(server.Url("/post"), nullptr), 0);
    EXPECT_EQ(client.Post(server.Url("/post"), &lines), 202);
    EXPECT_EQ(posted, lines.Text());

    // A body past 1 KiB would make libcurl ask for "100-continue"; it never does.
    const std::string big(4096, 'x');
    // These headers are set on the client, unlike the Content-Type passed with the call, and must
    // reach the server with a raw post too.
    client.RequestHeaders() = {{"SOAPAction", "\"urn:\""}};
    const THTTPPostResult reply =
        client.PostRaw(server.Url("/post"), big, {{"Content-Type", "text/xml; charset=utf-8"}});
    EXPECT_EQ(reply.status, 202);
    EXPECT_EQ(reply.body, "<reply/>");
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(posted, big);
    EXPECT_EQ(soapAction, "\"urn:\"");
    // get_header_value gives an empty string for a header the request didn't carry.
    EXPECT_EQ(expect, "");
    EXPECT_EQ(ends, 2);  // posts are no Get
}

TEST_F(HTTPSClientTest, TransportFailuresNameTheCause) {
    auto cert = ca.Issue({});
    test::LoopbackHTTPSServer server(cert);
    // Holds the /stall handler until the cases are done. It has to be set before the server is
    // destroyed, or the handler's thread would go on looping.
    std::atomic<bool> release{false};
    server.Server().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    server.Server().Get("/reset", [](const httplib::Request&, httplib::Response& res) {
        // Announces 100000 bytes, sends 1000 and gives up, which closes the connection in the
        // middle of the body. 1000 stays below the 1024-byte limit set for the client, so the
        // break is reported and not the size.
        res.set_content_provider(100000, "text/plain",
                                 [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     sink.write(std::string(1000, 'x').data(), 1000);
                                     return false;
                                 });
    });
    server.Server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'x'), "text/plain");
    });
    server.Server().Get("/to-http", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://127.0.0.1:1/hello");
    });
    server.Start();
    // Covers a peer that says nothing at all, so the TLS handshake never completes; /stall gets
    // past the handshake and keeps the client waiting for the reply.
    const test::SilentLoopbackListener silent;
    const std::string silentUrl = "https://127.0.0.1:" + std::to_string(silent.Port()) + "/x";

    struct Case {
        const char* name;
        std::string url;
        // Compared as a prefix, since what follows, such as a port number, can differ from run to
        // run.
        const char* cause;
    };
    const Case cases[] = {
        {"refused", "https://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()) + "/x",
         "Błąd połączenia: Failed to connect to 127.0.0.1 port"},
        {"stalled", server.Url("/stall"), "Przekroczono czas oczekiwania na serwer"},
        {"silent before the handshake", silentUrl, "Przekroczono czas oczekiwania na serwer"},
        {"reset mid-reply", server.Url("/reset"), "Błąd połączenia: transfer closed"},
        {"oversized", server.Url("/big"), "Odpowiedź serwera przekracza 1024 bajtów."},
        {"https to http", server.Url("/to-http"), "Błąd połączenia: Protocol \"http\""},
        {"not http", "ftp://127.0.0.1/x", "Nieobsługiwany adres: ftp://127.0.0.1/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMainElHTTPSClient client(true);
        // Two limits for two kinds of waiting: the connect limit covers the silent case, where the
        // handshake doesn't finish, and the idle limit the stalled one, where the connection is
        // already up. The ten seconds allowed below leave room for a slow machine.
        client.SetIdleTimeout(std::chrono::seconds(1));
        client.SetConnectTimeout(std::chrono::milliseconds(1000));
        client.SetMaxBodySize(1024);
        // Needed for the https to http case: with redirection off the 302 would count as the reply
        // and no error would be raised.
        client.SetRedirectionOn(true);
        int ends = 0;
        client.OnGetEnd = [&](TMainElHTTPSClient&) { ++ends; };
        const auto started = std::chrono::steady_clock::now();
        const std::string error = ErrorOf([&] { client.Get(c.url); });
        EXPECT_TRUE(error.starts_with(c.cause)) << error;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(ends, 1);  // also after a failed Get
    }
    release = true;
    // The refused address again, now by PostRaw: the same cause arrives in the error field with
    // status 0 instead of an exception.
    const THTTPPostResult raw = TMainElHTTPSClient(true).PostRaw(cases[0].url, "x");
    EXPECT_EQ(raw.status, 0);
    EXPECT_TRUE(raw.error.starts_with(cases[0].cause)) << raw.error;
}

TEST_F(HTTPSClientTest, RedirectsOnlyWhenOn) {
    auto cert = ca.Issue({});
    auto server = Serve(cert);
    server->Server().Get("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server->Url("/hello"));
    });
    TMainElHTTPSClient client(true);
    // With redirection off the 302 itself is the reply, and Get returns an empty text for it as it
    // does for a 404.
    EXPECT_EQ(client.Get(server->Url("/moved")), "");
    EXPECT_EQ(client.ResponseCode(), 302);
    client.SetRedirectionOn(true);
    EXPECT_EQ(client.Get(server->Url("/moved")), "hello");
}

TProxyConfig On(std::string host, int port, std::string user = "", std::string password = "") {
    // Filled by position, so the order must match the fields of TProxyConfig: enabled, host, port,
    // user name, password. An empty {} in the cases below stands for no proxy.
    return {true, std::move(host), port, std::move(user), std::move(password)};
}

// Connection settings as stored text, turned into a client.
std::string Packed(const std::string& text) {
    // The factory takes the packed form that asString returns, not the plain Name=value lines, so
    // the text has to pass through a settings object.
    TPelmixLIBInternetSettings s;
    s.SetSettingsText(text);
    return s.asString();
}

TEST_F(HTTPSClientTest, FactoryChoosesTheProxyAndIgnoresTheEnvironment) {
    // Proxies in the environment lead nowhere: were they taken, every request would fail.
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort());
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        setenv(name, nowhere.c_str(), 1);
    test::TempRegistry registry;
    // Holds one entry per scheme, so the cases can tell which one was picked: sys-https:444 for an
    // HTTPS client, sys-http:81 otherwise.
    const std::string systemProxy =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows"
        "\\CurrentVersion\\Internet Settings]\n\"ProxyEnable\"=dword:00000001\n"
        "\"ProxyServer\"=\"http=sys-http:81;https=sys-https:444\"\n";
    const std::string user =
        "Proxy=http=u-http:8080;https=u-https:8443\r\nUserName=jan\r\n"
        "Password=tajne\r\nUseUserProxy=1";
    struct Case {
        const char* name;
        std::string settings;  // null settings when "-"
        bool forHTTPS;
        bool systemProxy;
        TProxyConfig expected;
    };
    // The order of choice is IgnoreProxy, then the user's proxy if UseUserProxy is set, then the
    // system's, then none. An entry without a scheme, such as one:3128, serves both kinds of
    // target. A port that is not entirely digits becomes 0, not a leading part: 80x gives 0 and
    // the proxy stays enabled.
    const Case cases[] = {
        {"no settings", "-", true, true, {}},
        {"empty settings, no system proxy", "", true, false, {}},
        {"user proxy, https entry", user, true, true, On("u-https", 8443, "jan", "tajne")},
        {"user proxy, http target", user, false, false, On("u-http", 8080, "jan", "tajne")},
        {"one user proxy for both", "Proxy=one:3128\r\nUserName=a\r\nPassword=b\r\nUseUserProxy=1",
         true, false, On("one", 3128, "a", "b")},
        {"port no number", "Proxy=one:80x\r\nUseUserProxy=1", true, false, On("one", 0)},
        {"ignore wins", user + "\r\nIgnoreProxy=1", true, true, {}},
        {"system proxy, https", "", true, true, On("sys-https", 444)},
        {"system proxy, http", "", false, true, On("sys-http", 81)},
        {"user proxy off, system", "Proxy=one:1\r\nUserName=a\r\nPassword=b", true, true,
         On("sys-https", 444)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry object is shared by all cases, so the system proxy of one case has to be
        // wiped before the next.
        registry.Clear();
        if (c.systemProxy) registry.Load(systemProxy);
        TPelmixLIBInternetSettings settings;
        settings.SetSettingsText(c.settings);
        auto client = c.settings == "-" ? CreateHTTPSClient(nullptr, c.forHTTPS)
                                        : CreateHTTPSClientFromText(Packed(c.settings), c.forHTTPS);
        EXPECT_EQ(client->ForHTTPS(), c.forHTTPS);
        const TProxyConfig& p = client->Proxy();
        EXPECT_EQ(p.enabled, c.expected.enabled);
        EXPECT_EQ(p.host, c.expected.host);
        EXPECT_EQ(p.port, c.expected.port);
        EXPECT_EQ(p.userName, c.expected.userName);
        EXPECT_EQ(p.password, c.expected.password);
        // The shared credentials handle a proxy without a user name.
        EXPECT_EQ(static_cast<bool>(client->OnProxyAuthorization),
                  p.enabled && c.expected.userName.empty());
    }
    // The cases above only inspect the chosen settings. This request really connects, with no
    // system proxy and the environment variables still set, so it would fail if they were used.
    registry.Clear();
    auto server = Serve(ca.Issue({}));
    EXPECT_EQ(CreateHTTPSClientFromText("", true)->Get(server->Url("/hello")), "hello");
    // The environment belongs to the whole process, so the dead proxies must not stay behind for
    // later tests.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(name);
}

// Answers the login prompt with a fixed pair, as if the user had confirmed it. The factory gives
// the form away, so the prompt is written through a pointer to a string of the test, which can be
// read after the form is gone and must outlive it.
class FixedLoginForm : public IPelmixLIBLoginPasswordForm {
public:
    FixedLoginForm(std::string* prompt, std::string login, std::string password)
        : prompt_(prompt), login_(std::move(login)), password_(std::move(password)) {}
    void SetPrompt(const std::string& text) override { *prompt_ = text; }
    bool Execute(std::string& login, std::string& password) override {
        login = login_;
        password = password_;
        return true;
    }

private:
    std::string* prompt_;
    std::string login_, password_;
};

TEST_F(HTTPSClientTest, ThroughAConnectProxy) {
    auto server = Serve(ca.Issue({}));
    test::LoopbackConnectProxy proxy;
    proxy.RequireCredentials("jan", "tajne");
    test::TempRegistry registry;
    // Ends with a line break so that the user name and password lines can be appended directly.
    const std::string where =
        "Proxy=127.0.0.1:" + std::to_string(proxy.Port()) + "\r\nUseUserProxy=1\r\n";

    // Basic credentials reach the proxy; its "Connection established" counts as success.
    auto client = CreateHTTPSClientFromText(Packed(where + "UserName=jan\r\nPassword=tajne"), true);
    EXPECT_EQ(client->Get(server->Url("/hello")), "hello");
    // One entry means the credentials went out with the first CONNECT, without a refused attempt
    // before it.
    ASSERT_EQ(proxy.SeenAuthorizations().size(), 1u);
    // Base64 of user name, colon and password. These are nine bytes, so they fill three groups of
    // four characters without padding; the first group, amFu, is jan.
    EXPECT_EQ(proxy.SeenAuthorizations()[0], "Basic amFuOnRham5l");

    // "*" and "*" are no credentials: the proxy refuses, the error is its status line.
    client = CreateHTTPSClientFromText(Packed(where + "UserName=*\r\nPassword=*"), true);
    EXPECT_EQ(ErrorOf([&] { client->Get(server->Url("/hello")); }),
              "HTTP/1.1 407 Proxy Authentication Required");
    EXPECT_EQ(proxy.SeenAuthorizations().back(), "");

    // Without a user name the login prompt is asked; a refused pair is forgotten.
    std::string prompt;
    SetGetLoginPasswordForm(
        [&] { return std::make_unique<FixedLoginForm>(&prompt, "jan", "zle"); });
    client = CreateHTTPSClientFromText(Packed(where), true);
    int refusals = 0;
    // The factory's own handler is kept and called last from the wrapper. It is the one that
    // forgets the refused pair, so the wrapper has to look at the remembered login before passing
    // the call on.
    auto shared = client->OnProxyStatus;
    client->OnProxyStatus = [&](TMainElHTTPSClient& sender, int status, const std::string& line) {
        ++refusals;
        EXPECT_EQ(status, 407);
        std::string login, password;
        THTTPAuth::Instance().Remembered(login, password);
        EXPECT_EQ(login, "jan");  // remembered until the refusal
        shared(sender, status, line);
    };
    EXPECT_EQ(ErrorOf([&] { client->Get(server->Url("/hello")); }),
              "HTTP/1.1 407 Proxy Authentication Required");
    EXPECT_EQ(prompt,
              "Wpisz dane dostępu do serwera proxy: 127.0.0.1:" + std::to_string(proxy.Port()));
    // One refusal for one Get: the client doesn't ask for another pair and try again by itself.
    EXPECT_EQ(refusals, 1);
    // Start as non-empty so that the empty results show Remembered overwriting both strings.
    std::string login = "x", password = "x";
    THTTPAuth::Instance().Remembered(login, password);
    EXPECT_EQ(login, "");
    EXPECT_EQ(password, "");

    // A good answer is remembered and given to the next client of that proxy.
    SetGetLoginPasswordForm(
        [&] { return std::make_unique<FixedLoginForm>(&prompt, "jan", "tajne"); });
    client = CreateHTTPSClientFromText(Packed(where), true);
    EXPECT_EQ(client->Get(server->Url("/hello")), "hello");
    // With no form to ask, the next client can get its user name only from the remembered pair,
    // and it already has it when the factory returns.
    SetGetLoginPasswordForm(nullptr);
    client = CreateHTTPSClientFromText(Packed(where), true);
    EXPECT_EQ(client->Proxy().userName, "jan");
    EXPECT_EQ(client->Get(server->Url("/hello")), "hello");

    // Any other reply to CONNECT fails with its status line.
    proxy.ReplyWith("HTTP/1.1 502 Bad Gateway");
    client->Disconnect();  // the open tunnel would be used again
    // A raw post reports instead of raising.
    const auto raw = client->PostRaw(server->Url("/hello"), "x");
    EXPECT_EQ(raw.error, "HTTP/1.1 502 Bad Gateway");
    // The 502 came from the proxy and not from the server, so it appears in the error text and the
    // status stays 0.
    EXPECT_EQ(raw.status, 0);
    proxy.ReplyWith("HTTP/1.0 200 OK");  // 2xx, then the proxy closes: no tunnel
    EXPECT_TRUE(
        ErrorOf([&] { client->Get(server->Url("/hello")); }).starts_with("Błąd połączenia"));

    // A proxy that never answers is cut off by the connect limit.
    const test::SilentLoopbackListener silent;
    client = CreateHTTPSClientFromText(
        Packed("Proxy=127.0.0.1:" + std::to_string(silent.Port()) + "\r\nUseUserProxy=1"), true);
    // Keeps the wait to about a second. The limit covers the proxy's answer to CONNECT as well,
    // not just the opening of the TCP connection.
    client->SetConnectTimeout(std::chrono::milliseconds(1000));
    EXPECT_TRUE(ErrorOf([&] {
                    client->Get(server->Url("/hello"));
                }).starts_with("Przekroczono czas oczekiwania na serwer"));
}

TEST_F(HTTPSClientTest, PasswordNeverInAnError) {
    test::LoopbackConnectProxy proxy;
    // Differs from the password in the settings, so the proxy refuses and an error text is
    // produced for the check.
    proxy.RequireCredentials("jan", "inne");
    test::TempRegistry registry;
    auto client = CreateHTTPSClientFromText(
        Packed("Proxy=127.0.0.1:" + std::to_string(proxy.Port()) +
               "\r\nUseUserProxy=1\r\nUserName=jan\r\nPassword=Sekret123"),
        true);
    const std::string error = ErrorOf([&] { client->Get("https://127.0.0.1:1/x"); });
    EXPECT_EQ(error.find("Sekret123"), std::string::npos) << error;
    // Without this a Get that succeeded would pass the check above, since the marker doesn't
    // contain the password either.
    EXPECT_NE(error, "(no error)");
}

}  // namespace
}  // namespace qo::lib
