#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/cert_folders.h"

namespace httplib {
class SSLServer;
class Server;
}  // namespace httplib

namespace qo::test {

struct PKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;

// A certificate with its key, made at test time.
struct TestCert {
    platform::X509Ptr cert;
    PKeyPtr key;
    std::string CertPem() const;
    std::string KeyPem() const;
};

struct CertSpec {
    std::string commonName = "localhost";
    std::vector<std::string> dnsNames = {"localhost"};
    std::vector<std::string> ipAddresses = {"127.0.0.1"};
    long validFromDays = -1;  // relative to now
    long validToDays = 30;
};

// A certification authority of the test's own (EC P-256, SHA-256).
class TestCA {
public:
    explicit TestCA(std::string_view name = "Testowe CA");
    // An intermediate authority issued by `issuer`.
    TestCA(std::string_view name, const TestCA& issuer);
    const TestCert& Root() const { return root_; }
    TestCert Issue(const CertSpec& spec) const;
    static TestCert SelfSigned(const CertSpec& spec);

private:
    TestCert root_;
};

// The user and machine certificate folders in a fresh temporary folder for the length of a
// test; the folders of the process come back afterwards.
class TempCertFolders {
public:
    TempCertFolders();
    ~TempCertFolders();
    TempCertFolders(const TempCertFolders&) = delete;
    TempCertFolders& operator=(const TempCertFolders&) = delete;

    // Writes `pem` as <fileName> into the user's (or the machine's) folder of `store`.
    void Add(std::string_view store, std::string_view fileName, const std::string& pem,
             bool machine = false);
    std::filesystem::path User() const { return root_ / "user"; }
    std::filesystem::path Machine() const { return root_ / "machine"; }

private:
    std::filesystem::path root_;
    platform::CertFolderConfig saved_;
};

// An HTTPS server on 127.0.0.1 with an ephemeral port, serving the routes the test sets on
// Server() before Start().
class LoopbackHTTPSServer {
public:
    explicit LoopbackHTTPSServer(const TestCert& cert);
    ~LoopbackHTTPSServer();
    LoopbackHTTPSServer(const LoopbackHTTPSServer&) = delete;
    LoopbackHTTPSServer& operator=(const LoopbackHTTPSServer&) = delete;

    httplib::Server& Server();
    void Start();
    int Port() const { return port_; }
    // "https://127.0.0.1:<port><path>" (or with the host given).
    std::string Url(std::string_view path, std::string_view host = "127.0.0.1") const;

private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
};

// An HTTP CONNECT proxy on 127.0.0.1 with Basic authentication when credentials are set.
// With a reply line set, every CONNECT is answered with it and closed.
class LoopbackConnectProxy {
public:
    LoopbackConnectProxy();
    ~LoopbackConnectProxy();
    LoopbackConnectProxy(const LoopbackConnectProxy&) = delete;
    LoopbackConnectProxy& operator=(const LoopbackConnectProxy&) = delete;

    void RequireCredentials(std::string user, std::string password);
    void ReplyWith(std::string statusLine);
    int Port() const { return port_; }
    // The Proxy-Authorization values of the requests seen ("" when none came).
    std::vector<std::string> SeenAuthorizations() const;
    int Requests() const;

private:
    void Serve();
    void Handle(int client);

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string expected_;  // "Basic ..." or empty
    std::string replyLine_;
    std::vector<std::string> seen_;
    std::vector<std::thread> workers_;
    std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens.
int ClosedLoopbackPort();

// A port on 127.0.0.1 that takes connections and never answers: a peer stalled before its
// first byte (TLS handshake, proxy reply).
class SilentLoopbackListener {
public:
    SilentLoopbackListener();
    ~SilentLoopbackListener();
    SilentLoopbackListener(const SilentLoopbackListener&) = delete;
    SilentLoopbackListener& operator=(const SilentLoopbackListener&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace qo::test
