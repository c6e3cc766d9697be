#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib/internet_settings.h"

namespace qo::platform {
class StringList;
}

namespace qo::lib {

// A transport failure of the client (connection, TLS, refused certificate, proxy reply, limits);
// the message names the cause and never holds a password.
class EHTTPSClientError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // For the lines that name an error by its class (" : " and the message).
    static constexpr const char* ClassName = "EHTTPSClientError";
};

// Reasons of a refused server certificate, in the order the box names them.
enum TCertReason : unsigned {
    crBadData = 1u << 0,
    crRevoked = 1u << 1,
    crNotYetValid = 1u << 2,
    crExpired = 1u << 3,
    crInvalidSignature = 1u << 4,
    crUnknownCA = 1u << 5,
    crCAUnauthorized = 1u << 6,
    crCRLNotVerified = 1u << 7,
    crOCSPNotVerified = 1u << 8,
    crIdentityMismatch = 1u << 9,
    crNoKeyUsage = 1u << 10,
    crBlocked = 1u << 11,
};
// "Expiried", "Unknown CA", ... joined by ", " in flag order.
std::string CertReasonsText(unsigned reasons);
// "Wystąpił problem "<reasons>" z certyfikatem strony <host>."
std::string CertProblemText(unsigned reasons, std::string_view host);

struct THTTPHeader {
    std::string name;
    std::string value;
};

// What a raw post gives back: the reply body, the HTTP status (0 when no reply came) and, when
// the transport failed, its error text.
struct THTTPPostResult {
    std::int32_t status = 0;
    std::string body;
    std::string error;
};

// The proxy a client goes through.
struct TProxyConfig {
    bool enabled = false;
    std::string host;
    int port = 0;
    std::string userName;
    std::string password;
};

class TMainElHTTPSClient;

// Asked for credentials before a request through a proxy that has none; true when it answered.
using TProxyAuthorizationEvent =
    std::function<bool(TMainElHTTPSClient& sender, std::string& login, std::string& password)>;
// Told of the proxy's own reply when it refused the request (407: the credentials).
using TProxyStatusEvent =
    std::function<void(TMainElHTTPSClient& sender, int status, const std::string& statusLine)>;

// The client of every HTTP request of the library, on libcurl. One client per request or
// download, used by one thread at a time. The server certificate is always checked
// (CheckServerCertificate); a refused one raises the error box on the window thread.
class TMainElHTTPSClient {
public:
    explicit TMainElHTTPSClient(bool forHTTPS = true);
    ~TMainElHTTPSClient();
    TMainElHTTPSClient(const TMainElHTTPSClient&) = delete;
    TMainElHTTPSClient& operator=(const TMainElHTTPSClient&) = delete;

    // The status code; the body goes to `stream`. Raises EHTTPSClientError on transport errors.
    std::int32_t Get(const std::string& url, std::ostream& stream);
    // The body when the status is 200, else empty.
    std::string Get(const std::string& url);
    // The status of posting the list's text; 0 when no list is given.
    std::int32_t Post(const std::string& url, const platform::StringList* list);
    // Posts `body` with RequestHeaders() and `headers`; never raises.
    THTTPPostResult PostRaw(const std::string& url, std::string_view body,
                            const std::vector<THTTPHeader>& headers = {});

    // Status of the last Get; 0 while it runs.
    std::int32_t ResponseCode() const { return FLastGetCode; }
    bool Connected() const;
    void Disconnect();

    bool ForHTTPS() const { return FForHTTPS; }
    const TProxyConfig& Proxy() const { return FProxy; }
    void SetProxy(const TProxyConfig& proxy) { FProxy = proxy; }
    // Extra request headers sent with every request.
    std::vector<THTTPHeader>& RequestHeaders() { return FRequestHeaders; }

    bool RedirectionOn() const { return FRedirectionOn; }
    void SetRedirectionOn(bool value) { FRedirectionOn = value; }

    // Limits: connecting, a transfer that moves nothing, the reply body.
    std::chrono::milliseconds ConnectTimeout() const { return FConnectTimeout; }
    void SetConnectTimeout(std::chrono::milliseconds value) { FConnectTimeout = value; }
    std::chrono::seconds IdleTimeout() const { return FIdleTimeout; }
    void SetIdleTimeout(std::chrono::seconds value) { FIdleTimeout = value; }
    std::size_t MaxBodySize() const { return FMaxBodySize; }
    void SetMaxBodySize(std::size_t value) { FMaxBodySize = value; }

    TProxyAuthorizationEvent OnProxyAuthorization;
    TProxyStatusEvent OnProxyStatus;
    std::function<void(TMainElHTTPSClient& sender)> OnGetEnd;

    struct Impl;

private:
    // Raises EHTTPSClientError naming the cause.
    std::int32_t Transfer(const std::string& url, const std::string* postBody,
                          const std::vector<THTTPHeader>& headers, std::ostream& out);

    std::unique_ptr<Impl> FImpl;
    bool FForHTTPS = true;
    TProxyConfig FProxy;
    std::vector<THTTPHeader> FRequestHeaders;
    std::int32_t FLastGetCode = 0;
    bool FRedirectionOn = false;
    std::chrono::milliseconds FConnectTimeout{30000};
    std::chrono::seconds FIdleTimeout{60};
    std::size_t FMaxBodySize = 64u << 20;
};

// A new client for an HTTPS (forHTTPS) or HTTP target, with the proxy the settings choose.
std::unique_ptr<TMainElHTTPSClient> CreateHTTPSClient(TPelmixLIBInternetSettings* settings,
                                                      bool forHTTPS);
// The same from a stored settings value.
std::unique_ptr<TMainElHTTPSClient> CreateHTTPSClientFromText(std::string_view stored,
                                                              bool forHTTPS);

// A login prompt a program may supply; the library registers none.
class IPelmixLIBLoginPasswordForm {
public:
    virtual ~IPelmixLIBLoginPasswordForm() = default;
    virtual void SetPrompt(const std::string& text) = 0;
    // Login and password in and out; true when the user confirmed.
    virtual bool Execute(std::string& login, std::string& password) = 0;
};
using TGetLoginPasswordForm = std::function<std::unique_ptr<IPelmixLIBLoginPasswordForm>()>;
void SetGetLoginPasswordForm(TGetLoginPasswordForm hook);
std::unique_ptr<IPelmixLIBLoginPasswordForm> GetLoginPasswordForm();

// Proxy credentials shared by every client, used only under its own lock.
class THTTPAuth {
public:
    static THTTPAuth& Instance();

    // The proxy it holds credentials for; a changed host or port drops the remembered pair.
    void SetProxy(const std::string& serwer, const std::string& port);
    // The remembered pair (empty when none).
    void Remembered(std::string& login, std::string& password) const;
    // Handlers of a client's proxy events.
    bool Authorization(TMainElHTTPSClient& sender, std::string& login, std::string& password);
    void Status(TMainElHTTPSClient& sender, int status, const std::string& statusLine);
    // Forgets everything (tests).
    void Reset();

private:
    THTTPAuth() = default;
    mutable std::mutex FLock;
    std::string FPort;
    std::string FSerwer;
    double AuthTime = 0;
    std::string login;
    std::string password;
};

}  // namespace qo::lib
