#include "tests/support/test_tls.h"
#include "platform/x509_build.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <httplib.h>

namespace qo::test {

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

PKeyPtr NewKey() {
    PKeyPtr key(EVP_EC_gen("P-256"));
    if (!key) throw std::runtime_error("EVP_EC_gen failed");
    return key;
}

// Issued by `issuer` (itself when null, then signed with `key`).
TestCert MakeCert(const CertSpec& spec, bool ca, const TestCert* issuer) {
    TestCert out;
    out.key = NewKey();
    out.cert.reset(X509_new());
    X509* cert = out.cert.get();
    platform::StartCertificate(cert, spec.validFromDays * 86400L, spec.validToDays * 86400L);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1,
                               -1, 0);
    X509* issuerCert = issuer ? issuer->cert.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    X509_set_pubkey(cert, out.key.get());
    platform::AddX509Extension(cert, issuerCert, NID_subject_key_identifier, "hash");
    if (issuer) platform::AddX509Extension(cert, issuerCert, NID_authority_key_identifier, "keyid");
    if (ca) {
        platform::AddX509Extension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        platform::AddX509Extension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        platform::AddX509Extension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        platform::AddX509Extension(cert, issuerCert, NID_key_usage, "critical,digitalSignature");
        platform::AddX509Extension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
        std::string san;
        for (const auto& dns : spec.dnsNames) san += (san.empty() ? "" : ",") + ("DNS:" + dns);
        for (const auto& ip : spec.ipAddresses) san += (san.empty() ? "" : ",") + ("IP:" + ip);
        if (!san.empty()) platform::AddX509Extension(cert, issuerCert, NID_subject_alt_name, san);
    }
    X509_sign(cert, issuer ? issuer->key.get() : out.key.get(), EVP_sha256());
    return out;
}

}  // namespace

std::string TestCert::CertPem() const {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert.get());
    return BioText(bio.get());
}

std::string TestCert::KeyPem() const {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return BioText(bio.get());
}

TestCA::TestCA(std::string_view name) {
    CertSpec spec;
    spec.commonName = std::string(name);
    spec.validToDays = 365;
    root_ = MakeCert(spec, true, nullptr);
}

TestCA::TestCA(std::string_view name, const TestCA& issuer) {
    CertSpec spec;
    spec.commonName = std::string(name);
    spec.validToDays = 365;
    root_ = MakeCert(spec, true, &issuer.root_);
}

TestCert TestCA::Issue(const CertSpec& spec) const { return MakeCert(spec, false, &root_); }

TestCert TestCA::SelfSigned(const CertSpec& spec) { return MakeCert(spec, false, nullptr); }

TempCertFolders::TempCertFolders() : saved_(platform::CertFolders()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qo-certs-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    platform::ConfigureCertFolders({User(), Machine()});
}

TempCertFolders::~TempCertFolders() {
    platform::ConfigureCertFolders(saved_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void TempCertFolders::Add(std::string_view store, std::string_view fileName, const std::string& pem,
                          bool machine) {
    const auto folder = (machine ? Machine() : User()) / std::string(store);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / std::string(fileName), std::ios::binary) << pem;
}

LoopbackHTTPSServer::LoopbackHTTPSServer(const TestCert& cert)
    : server_(std::make_unique<httplib::SSLServer>(cert.cert.get(), cert.key.get())) {
    if (!server_->is_valid()) throw std::runtime_error("SSL server not valid");
    server_->set_keep_alive_max_count(100000);
    server_->set_tcp_nodelay(true);
    // A loaded machine (or ThreadSanitizer) can take seconds over one handshake.
    server_->set_read_timeout(60);
    server_->set_write_timeout(60);
}

LoopbackHTTPSServer::~LoopbackHTTPSServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

httplib::Server& LoopbackHTTPSServer::Server() { return *server_; }

void LoopbackHTTPSServer::Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LoopbackHTTPSServer::Url(std::string_view path, std::string_view host) const {
    return "https://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

namespace {

int ListenLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot bind 127.0.0.1");
    *port = ntohs(addr.sin_port);
    return fd;
}

void SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string HeaderValue(const std::string& head, std::string_view name) {
    std::size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        if (head.size() - pos < name.size() + 1) break;
        if (strncasecmp(head.c_str() + pos, name.data(), name.size()) == 0 &&
            head[pos + name.size()] == ':') {
            auto start = head.find_first_not_of(' ', pos + name.size() + 1);
            return head.substr(start, head.find("\r\n", start) - start);
        }
    }
    return {};
}

}  // namespace

int ClosedLoopbackPort() {
    int port = 0;
    ::close(ListenLoopback(&port));
    return port;
}

SilentLoopbackListener::SilentLoopbackListener() {
    fd_ = ListenLoopback(&port_);
    ::listen(fd_, 64);  // the kernel completes connections; nobody accepts them
}

SilentLoopbackListener::~SilentLoopbackListener() { ::close(fd_); }

LoopbackConnectProxy::LoopbackConnectProxy() {
    listen_ = ListenLoopback(&port_);
    ::listen(listen_, 64);
    thread_ = std::thread([this] { Serve(); });
}

LoopbackConnectProxy::~LoopbackConnectProxy() {
    stop_ = true;
    thread_.join();
    for (auto& worker : workers_) worker.join();
    ::close(listen_);
}

void LoopbackConnectProxy::RequireCredentials(std::string user, std::string password) {
    const std::string pair = user + ":" + password;
    std::string encoded(4 * ((pair.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                  reinterpret_cast<const unsigned char*>(pair.data()),
                                  static_cast<int>(pair.size()));
    encoded.resize(static_cast<std::size_t>(n));
    std::lock_guard lock(mutex_);
    expected_ = "Basic " + encoded;
}

void LoopbackConnectProxy::ReplyWith(std::string statusLine) {
    std::lock_guard lock(mutex_);
    replyLine_ = std::move(statusLine);
}

std::vector<std::string> LoopbackConnectProxy::SeenAuthorizations() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

int LoopbackConnectProxy::Requests() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(seen_.size());
}

void LoopbackConnectProxy::Serve() {
    while (!stop_) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, client] {
            Handle(client);
            ::close(client);
        });
    }
}

void LoopbackConnectProxy::Handle(int client) {
    std::string head;
    char buffer[16384];
    while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    if (stop_) return;
    std::string expected, replyLine;
    {
        std::lock_guard lock(mutex_);
        seen_.push_back(HeaderValue(head, "Proxy-Authorization"));
        expected = expected_;
        replyLine = replyLine_;
    }
    const auto firstEnd = head.find("\r\n");
    const std::string first = head.substr(0, firstEnd);
    if (!replyLine.empty()) {
        SendAll(client, replyLine + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (!expected.empty() && HeaderValue(head, "Proxy-Authorization") != expected) {
        SendAll(client,
                "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                "realm=\"test\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    // Only tunnels to this machine.
    const std::string prefix = "CONNECT 127.0.0.1:";
    if (first.rfind(prefix, 0) != 0) {
        SendAll(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const int port = std::atoi(first.c_str() + prefix.size());
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(upstream);
        SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n");
    SendAll(upstream, std::string_view(head).substr(head.find("\r\n\r\n") + 4));
    while (!stop_) {
        pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0) continue;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                done = true;
            else
                SendAll(p[1 - i].fd, std::string_view(buffer, static_cast<std::size_t>(n)));
        }
        if (done) break;
    }
    ::close(upstream);
}

}  // namespace qo::test

#if defined(__SANITIZE_THREAD__)
// Debian's cpp-httplib is built without ThreadSanitizer: the handing over of connections inside
// it is invisible, and its reads of buffers it filled on another thread look like races.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\nrace:libcpp-httplib.so\n";
}
#endif
