/*
 * Sends HTTP and HTTPS requests through libcurl, judges server certificates with OpenSSL and
 * handles proxy logins. CreateHTTPSClient picks the proxy from the settings; Get, Post and PostRaw
 * all end in Transfer, whose callbacks record body size, status lines and certificate reasons in
 * Impl. Transfer reads that record after the request and turns failures into exceptions. The proxy
 * login is shared by the whole process in THTTPAuth, under a lock, because requests may run on
 * several threads.
 */
#include "lib/https_client.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <array>
#include <cctype>
#include <charconv>
#include <exception>
#include <ostream>
#include <sstream>

#include "lib/message_boxes.h"
#include "platform/cert_folders.h"
#include "platform/clock.h"
#include "platform/string_list.h"
#include "platform/ui/app.h"

namespace qo::lib {

namespace {

// libcurl's global state: made at load, cleaned up at unload.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};
const CurlGlobal curlGlobal;

// These deleters let unique_ptr own the C handles, so they are freed on early returns and
// exceptions too.
struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* ctx) const { X509_STORE_CTX_free(ctx); }
};
// Frees the certificates together with the stack, so it fits only stacks that hold their own
// references, not ones borrowed through a get0 call.
struct X509StackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};

// Entry i is the text for bit 1 << i in CertReasonsText, so the order must follow the reason
// flags.
constexpr std::array<const char*, 12> kReasonNames = {
    "Bad Data",          "Revoked",           "Not yet valid",   "Expiried",
    "Invalid signature", "Unknown CA",        "CA unauthorized", "CRL not verified",
    "OCSP not verified", "Identity mismatch", "No key usage",    "Blocked"};

// Turns an OpenSSL verification error into one reason flag. Codes not listed become crBadData, so
// an unfamiliar error still counts as a reason to refuse.
unsigned ReasonOf(int error) {
    switch (error) {
        case X509_V_ERR_CERT_REVOKED:
            return crRevoked;
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CRL_NOT_YET_VALID:
            return crNotYetValid;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CRL_HAS_EXPIRED:
            return crExpired;
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_CRL_SIGNATURE_FAILURE:
            return crInvalidSignature;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
            return crUnknownCA;
        case X509_V_ERR_INVALID_CA:
        case X509_V_ERR_PATH_LENGTH_EXCEEDED:
        case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
        case X509_V_ERR_INVALID_NON_CA:
            return crCAUnauthorized;
        case X509_V_ERR_UNABLE_TO_GET_CRL:
            return crCRLNotVerified;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return crIdentityMismatch;
        case X509_V_ERR_INVALID_PURPOSE:
        case X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE:
            return crNoKeyUsage;
        case X509_V_ERR_CERT_REJECTED:
            return crBlocked;
        default:
            return crBadData;
    }
}

// OpenSSL calls this during verification, and the app data must point to the unsigned that Judge
// put there. Since returning 1 overrides the failure, the verdict lies in the collected flags and
// not in the result of X509_verify_cert.
int CollectReason(int ok, X509_STORE_CTX* ctx) {
    if (!ok)
        *static_cast<unsigned*>(X509_STORE_CTX_get_app_data(ctx)) |=
            ReasonOf(X509_STORE_CTX_get_error(ctx));
    return 1;  // go on, so that every reason is collected
}

// The system CA bundle, parsed once: parsing it for every handshake costs more than the request.
const std::vector<platform::X509Ptr>& SystemAnchors() {
    // A static local is initialised once even when several threads arrive together. Changes to the
    // system bundle are not seen until the process restarts.
    static const std::vector<platform::X509Ptr> anchors = [] {
        std::vector<platform::X509Ptr> certs;
        std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
        X509_STORE_set_default_paths(store.get());
        std::unique_ptr<STACK_OF(X509), X509StackFree> all(X509_STORE_get1_all_certs(store.get()));
        while (all && sk_X509_num(all.get()) > 0) certs.emplace_back(sk_X509_pop(all.get()));
        // Errors left in OpenSSL's per-thread queue could be taken for failures of a later TLS
        // call.
        ERR_clear_error();
        return certs;
    }();
    return anchors;
}

// Compares the certificates themselves, not their names; a null stack blocks nothing.
bool IsBlocked(STACK_OF(X509) * certs, const std::vector<platform::X509Ptr>& disallowed) {
    for (int i = 0; certs && i < sk_X509_num(certs); ++i)
        for (const auto& bad : disallowed)
            if (X509_cmp(sk_X509_value(certs, i), bad.get()) == 0) return true;
    return false;
}

// Returns an empty string when the address cannot be parsed or lacks the part. The text from
// curl_url_get belongs to the caller and is released with curl_free after copying.
std::string UrlPart(const std::string& url, CURLUPart part) {
    std::unique_ptr<CURLU, CurlUrlFree> handle(curl_url());
    char* value = nullptr;
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(handle.get(), part, &value, 0) != CURLUE_OK)
        return {};
    std::string out(value);
    curl_free(value);
    return out;
}

std::string TrimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return std::string(line);
}

std::string Lower(std::string text) {
    // The cast matters because tolower is undefined for negative values, which a plain char may
    // hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The whole text must be a number: "8080" gives 8080, while an empty text, "80a" or a value too
// large for int gives 0.
int PortNumber(const std::string& text) {
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc() && end == text.data() + text.size() ? port : 0;
}

}  // namespace

// Joins the names of the set bits in table order. Reasons 40 is bits 3 and 5, which gives
// "Expiried, Unknown CA"; 0 gives an empty text.
std::string CertReasonsText(unsigned reasons) {
    std::string text;
    for (std::size_t i = 0; i < kReasonNames.size(); ++i) {
        if (!(reasons & (1u << i))) continue;
        if (!text.empty()) text += ", ";
        text += kReasonNames[i];
    }
    return text;
}

std::string CertProblemText(unsigned reasons, std::string_view host) {
    return "Wystąpił problem \"" + CertReasonsText(reasons) + "\" z certyfikatem strony " +
           std::string(host) + ".";
}

// The state of one transfer, seen by libcurl's callbacks.
struct TMainElHTTPSClient::Impl {
    // Kept between transfers so that an open connection can be used again.
    std::unique_ptr<CURL, CurlFree> curl;
    // Tells how the last transfer ended, not whether a socket is open right now.
    bool connected = false;

    // The caller's stream, set only for the time of a transfer.
    std::ostream* out = nullptr;
    std::size_t received = 0;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    // One line per response, so redirects and a proxy's CONNECT reply add their own; the last one
    // is used to report a refusing proxy.
    std::vector<std::string> statusLines;
    // Zero means that the certificate check found nothing or did not run.
    unsigned certReasons = 0;
    std::string certHost;

    // Returning less than n makes libcurl stop with a general write error, so the flags record the
    // real cause. With a limit of 1000, 900 received and a piece of 200, the sum 1100 is too large
    // and nothing of that piece is written; earlier pieces stay in the stream.
    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const std::size_t n = size * count;
        if (self->received + n > self->maxBody) {
            self->tooLarge = true;
            return 0;
        }
        self->received += n;
        self->out->write(data, static_cast<std::streamsize>(n));
        if (!*self->out) {
            self->writeFailed = true;
            return 0;
        }
        return n;
    }

    // libcurl hands over one header line at a time without a closing zero, hence the explicit
    // length. The full size must be returned even for skipped lines, or the transfer stops.
    static std::size_t Header(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) self->statusLines.push_back(TrimLine(line));
        return size * count;
    }

    static CURLcode SslContext(CURL*, void* sslCtx, void* user) {
        // OpenSSL will call Verify in place of its own chain check, with the Impl pointer passed
        // along as user.
        SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslCtx), &Impl::Verify, user);
        return CURLE_OK;
    }

    // CheckServerCertificate: the leaf against the host, the system bundle and the Root folders
    // as anchors, the CA folders as intermediates, the Disallowed folders as blocked.
    static int Verify(X509_STORE_CTX* ctx, void* user) {
        auto* self = static_cast<Impl*>(user);
        char* effective = nullptr;
        // The effective address is used rather than the requested one, because after a redirect
        // the certificate belongs to another host.
        curl_easy_getinfo(self->curl.get(), CURLINFO_EFFECTIVE_URL, &effective);
        self->certHost = effective ? UrlPart(effective, CURLUPART_HOST) : std::string();
        // An IPv6 host comes in brackets, which the address check does not accept: "[::1]" has 5
        // characters, so 3 are taken from position 1, giving "::1".
        if (self->certHost.size() > 2 && self->certHost.front() == '[')
            self->certHost = self->certHost.substr(1, self->certHost.size() - 2);
        unsigned reasons = 0;
        // This runs inside C code of OpenSSL and libcurl, through which no exception may pass. A
        // failed check counts as bad data and so refuses the server.
        try {
            reasons = self->Check(ctx);
        } catch (const std::exception&) {
            reasons = crBadData;
        }
        // Kept for Transfer, which builds the message from it once libcurl has given up.
        self->certReasons = reasons;
        X509_STORE_CTX_set_error(ctx, reasons ? X509_V_ERR_APPLICATION_VERIFICATION : X509_V_OK);
        return reasons ? 0 : 1;
    }

    // Every reason of one verification for TLS server use against certHost. Without
    // `checkTime` the dates of every certificate of the built chain are checked here instead.
    unsigned Judge(X509_STORE* store, X509* leaf, STACK_OF(X509) * untrusted, bool checkTime,
                   std::unique_ptr<STACK_OF(X509), X509StackFree>* chainOut) const {
        std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
        // If the check cannot even be set up, the answer is a reason and not zero.
        if (!ctx || !X509_STORE_CTX_init(ctx.get(), store, leaf, untrusted)) return crBadData;
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
        X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
        // A wildcard must stand for a whole label, so a name like "w*" followed by a domain does
        // not match.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (!checkTime) X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_NO_CHECK_TIME);
        // The first call fails when the host is not an IP address, and the host is then matched as
        // a DNS name.
        if (!X509_VERIFY_PARAM_set1_ip_asc(param, certHost.c_str()))
            X509_VERIFY_PARAM_set1_host(param, certHost.c_str(), certHost.size());
        unsigned reasons = 0;
        X509_STORE_CTX_set_app_data(ctx.get(), &reasons);
        X509_STORE_CTX_set_verify_cb(ctx.get(), &CollectReason);
        // Verification can fail before the callback has run; without this the empty flags would
        // read as a good chain.
        if (X509_verify_cert(ctx.get()) <= 0 && reasons == 0) reasons = crBadData;
        ERR_clear_error();
        // Takes its own references, so the chain stays valid after the context is freed.
        std::unique_ptr<STACK_OF(X509), X509StackFree> chain(X509_STORE_CTX_get1_chain(ctx.get()));
        for (int i = 0; !checkTime && chain && i < sk_X509_num(chain.get()); ++i) {
            const X509* cert = sk_X509_value(chain.get(), i);
            // X509_cmp_current_time gives a negative value for a time not later than now, a
            // positive one for a later time and 0 for an unreadable date. Including 0 in both
            // tests makes an unreadable date count against the certificate.
            if (X509_cmp_current_time(X509_get0_notBefore(cert)) >= 0) reasons |= crNotYetValid;
            if (X509_cmp_current_time(X509_get0_notAfter(cert)) <= 0) reasons |= crExpired;
        }
        if (chainOut) *chainOut = std::move(chain);
        return reasons;
    }

    // Collects the anchors and intermediates, judges the leaf and then looks for blocked
    // certificates. Zero means accepted. The Root, CA and Disallowed folders are read at each
    // call, so changes in them apply to the next handshake.
    unsigned Check(X509_STORE_CTX* peerCtx) const {
        X509* leaf = X509_STORE_CTX_get0_cert(peerCtx);
        if (!leaf) return crBadData;
        std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
        for (const auto& cert : SystemAnchors()) X509_STORE_add_cert(store.get(), cert.get());
        for (const auto& cert : platform::ReadStoreCertificates("Root"))
            X509_STORE_add_cert(store.get(), cert.get());
        ERR_clear_error();  // duplicates of the bundle are no error

        // A copy of the peer's stack, so adding the CA folders' certificates does not alter the
        // connection's own list.
        std::unique_ptr<STACK_OF(X509), X509StackFree> untrusted(
            X509_chain_up_ref(X509_STORE_CTX_get0_untrusted(peerCtx)));
        // The pushes below need a stack even if there was none to copy.
        if (!untrusted) untrusted.reset(sk_X509_new_null());
        // release passes ownership to the stack, whose deleter frees the certificates.
        for (auto& cert : platform::ReadStoreCertificates("CA"))
            sk_X509_push(untrusted.get(), cert.release());

        // OpenSSL's own judgement first; only a refused chain is judged again with the dates
        // left to us, since OpenSSL drops an expired anchor and would then call the chain
        // untrusted instead of expired.
        std::unique_ptr<STACK_OF(X509), X509StackFree> chain;
        unsigned reasons = Judge(store.get(), leaf, untrusted.get(), true, &chain);
        if (reasons) {
            // The second verdict replaces the first only when it has reasons of its own, so a
            // refused chain cannot turn into an accepted one. With an expired root the first pass
            // may report an unknown CA and the second crExpired, which is then the one shown.
            if (const unsigned again = Judge(store.get(), leaf, untrusted.get(), false, &chain))
                reasons = again;
        }
        const auto disallowed = platform::ReadStoreCertificates("Disallowed");
        // The chain built and what the server sent; a blocked CA of the folders that this
        // chain does not use is no reason.
        if (IsBlocked(chain.get(), disallowed) ||
            IsBlocked(X509_STORE_CTX_get0_untrusted(peerCtx), disallowed))
            reasons |= crBlocked;
        return reasons;
    }
};

TMainElHTTPSClient::TMainElHTTPSClient(bool forHTTPS)
    : FImpl(std::make_unique<Impl>()), FForHTTPS(forHTTPS) {}

TMainElHTTPSClient::~TMainElHTTPSClient() { Disconnect(); }

bool TMainElHTTPSClient::Connected() const { return FImpl->connected; }

// Freeing the handle closes its connections; the next Transfer creates a new one.
void TMainElHTTPSClient::Disconnect() {
    FImpl->curl.reset();
    FImpl->connected = false;
}

// Carries out one request and returns the HTTP status. A null postBody means GET. Statuses such as
// 404 are returned like 200; exceptions are kept for an address, connection, certificate, proxy,
// size or stream failure.
std::int32_t TMainElHTTPSClient::Transfer(const std::string& url, const std::string* postBody,
                                          const std::vector<THTTPHeader>& headers,
                                          std::ostream& out) {
    Impl& impl = *FImpl;
    if (!impl.curl) impl.curl.reset(curl_easy_init());
    if (!impl.curl) throw EHTTPSClientError("Nie można utworzyć połączenia HTTP.");
    CURL* curl = impl.curl.get();
    // All options fall back to their defaults, so everything needed must be set again below and
    // nothing of the previous request, such as its body or proxy login, carries over.
    curl_easy_reset(curl);  // keeps the open connection

    const std::string scheme = Lower(UrlPart(url, CURLUPART_SCHEME));
    if (scheme != "https" && scheme != "http")
        throw EHTTPSClientError("Nieobsługiwany adres: " + url);

    // The record of the previous transfer is wiped, since old flags or status lines would be
    // reported as the cause of a new failure.
    impl.out = &out;
    impl.received = 0;
    impl.maxBody = FMaxBodySize;
    impl.tooLarge = impl.writeFailed = false;
    impl.statusLines.clear();
    impl.certReasons = 0;
    impl.certHost.clear();

    std::unique_ptr<curl_slist, SlistFree> list;
    const auto addHeader = [&](const std::string& line) {
        // Appending returns the head of the list, so ownership is let go for the call and taken
        // back from its result.
        list.reset(curl_slist_append(list.release(), line.c_str()));
    };
    // A header name without a value removes libcurl's own header, so a larger POST does not wait
    // for a "100 Continue".
    addHeader("Expect:");
    // The client's headers go first, then those of this call. A name found in both is sent twice,
    // not replaced.
    for (const auto& h : FRequestHeaders) addHeader(h.name + ": " + h.value);
    for (const auto& h : headers) addHeader(h.name + ": " + h.value);

    // Starts empty, so that text in it afterwards means libcurl wrote a detailed message.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which do not work well in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &impl);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::Header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &impl);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FConnectTimeout.count()));
    // Together with the next time option this limits silence, not total duration: a transfer stops
    // after staying below 1 byte per second for FIdleTimeout, while a slow but steady one goes on.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(FIdleTimeout.count()));
    // Must stay on, as the verdict of Verify counts only when the peer is verified.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The check below replaces libcurl's own: its store stays a lazy folder lookup instead of
    // the parsed bundle.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Impl::SslContext);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &impl);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, FRedirectionOn ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Never from https down to http.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");

    // An empty proxy also keeps libcurl from taking one from the environment.
    const bool proxyOn = FProxy.enabled && !FProxy.host.empty();
    curl_easy_setopt(curl, CURLOPT_PROXY, proxyOn ? FProxy.host.c_str() : "");
    if (proxyOn) {
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(FProxy.port));
        // For https the proxy only opens a tunnel with CONNECT; a plain http request is sent to
        // the proxy itself.
        curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, scheme == "https" ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        // "*" and "*" stand for no credentials.
        const bool none = (FProxy.userName.empty() && FProxy.password.empty()) ||
                          (FProxy.userName == "*" && FProxy.password == "*");
        if (!none) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, FProxy.userName.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, FProxy.password.c_str());
        }
    }

    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy this body, so it must stay alive until the request ends. The size
        // is given apart because the body may hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(postBody->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    long connectCode = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Stays 0 when no tunnel was asked for, which is how the test below tells the two kinds of
    // proxy reply apart.
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    impl.out = nullptr;

    // The proxy's own reply: the CONNECT of a tunnel, or a 407 of a plain proxied request.
    const bool proxyRefused =
        proxyOn && ((connectCode != 0 && (connectCode < 200 || connectCode > 299)) ||
                    (connectCode == 0 && status == 407));
    // Looked at before the libcurl result, since a refused CONNECT also ends in a libcurl error
    // that says less. A CONNECT code of 200 with status 407 is not taken as a refusal by the
    // proxy.
    if (proxyRefused) {
        const int proxyStatus = static_cast<int>(connectCode ? connectCode : status);
        const std::string line = impl.statusLines.empty()
                                     ? "HTTP/1.1 " + std::to_string(proxyStatus)
                                     : impl.statusLines.back();
        // Called before the throw, so the rejected login can be forgotten even though the request
        // ends here.
        if (proxyStatus == 407 && OnProxyStatus) OnProxyStatus(*this, proxyStatus, line);
        impl.connected = false;
        throw EHTTPSClientError(line);
    }
    if (result != CURLE_OK) {
        impl.connected = false;
        std::string cause;
        // The specific causes come first, because libcurl itself would name only a failed
        // handshake or a write error.
        if (impl.certReasons) {
            cause = CertProblemText(impl.certReasons, impl.certHost);
            // The box is shown through the window thread, as transfers may run on others; the
            // caller gets the same text in the exception.
            platform::ui::App().Dispatch().Call([&] { ShowErrorBox(cause, "UWAGA!"); });
        } else if (impl.tooLarge) {
            cause = "Odpowiedź serwera przekracza " + std::to_string(FMaxBodySize) + " bajtów.";
        } else if (impl.writeFailed) {
            cause = "Nie można zapisać odpowiedzi serwera.";
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            cause = "Przekroczono czas oczekiwania na serwer: ";
            cause += *errorBuffer ? errorBuffer : curl_easy_strerror(result);
        } else {
            cause = "Błąd połączenia: ";
            cause += *errorBuffer ? errorBuffer : curl_easy_strerror(result);
        }
        throw EHTTPSClientError(cause);
    }
    impl.connected = true;
    return static_cast<std::int32_t>(status);
}

// Fetches an address into the stream, asking for a proxy login first when the proxy has none. If
// the transfer throws, FLastGetCode stays 0 and the exception goes on to the caller.
std::int32_t TMainElHTTPSClient::Get(const std::string& url, std::ostream& stream) {
    FLastGetCode = 0;
    if (FProxy.enabled && OnProxyAuthorization && FProxy.userName.empty() &&
        FProxy.password.empty()) {
        std::string login, password;
        if (OnProxyAuthorization(*this, login, password)) {
            FProxy.userName = login;
            FProxy.password = password;
        }
    }
    // A pair of "*" means no login, as in Transfer. Once cleared, the next Get finds the login
    // empty and may ask again.
    if (FProxy.userName == "*" && FProxy.password == "*")
        FProxy.userName.clear(), FProxy.password.clear();
    try {
        FLastGetCode = Transfer(url, nullptr, {}, stream);
    } catch (...) {
        // The end event is raised on failure as well, so a listener hears of each Get that started
        // its transfer.
        if (OnGetEnd) OnGetEnd(*this);
        throw;
    }
    if (OnGetEnd) OnGetEnd(*this);
    return FLastGetCode;
}

// A status other than 200 gives an empty text, even if the server sent a body; transfer failures
// still throw.
std::string TMainElHTTPSClient::Get(const std::string& url) {
    std::ostringstream body;
    return Get(url, body) == 200 ? body.str() : std::string();
}

// Sends the list's text and returns the status; the reply is discarded. A null list sends nothing
// and gives 0.
std::int32_t TMainElHTTPSClient::Post(const std::string& url, const platform::StringList* list) {
    if (!list) return 0;
    const std::string body = list->Text();
    std::ostringstream reply;
    return Transfer(url, &body, {}, reply);
}

// Unlike Get and Post, failures derived from std::exception are not thrown: their text is put into
// error, so callers must look there before using the status.
THTTPPostResult TMainElHTTPSClient::PostRaw(const std::string& url, std::string_view body,
                                            const std::vector<THTTPHeader>& headers) {
    THTTPPostResult result;
    try {
        const std::string bytes(body);
        std::ostringstream reply;
        result.status = Transfer(url, &bytes, headers, reply);
        result.body = reply.str();
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

// A proxy chosen by the user goes before the system one. Without settings, with proxies ignored,
// or with neither proxy active, the client connects directly.
std::unique_ptr<TMainElHTTPSClient> CreateHTTPSClient(TPelmixLIBInternetSettings* settings,
                                                      bool forHTTPS) {
    auto client = std::make_unique<TMainElHTTPSClient>(forHTTPS);
    if (!settings || settings->IgnoreProxy()) return client;
    TProxyConfig proxy;
    if (settings->UseUserProxy()) {
        const THTTPAddress user = settings->Proxy();
        // The separate HTTPS address is taken only for an HTTPS client whose settings differ per
        // protocol; with FSameSettings the HTTP address serves both.
        const bool https = forHTTPS && !user.FSameSettings;
        proxy.enabled = true;
        proxy.host = https ? user.FAddressHTTPS : user.FAddressHTTP;
        proxy.port = PortNumber(https ? user.FPortHTTPS : user.FPortHTTP);
        proxy.userName = settings->UserName();
        proxy.password = settings->Password();
    } else if (const THTTPAddress sys = settings->SysProxy(); sys.FEnable) {
        const bool http = sys.FSameSettings || !forHTTPS;
        proxy.enabled = true;
        proxy.host = http ? sys.FAddressHTTP : sys.FAddressHTTPS;
        proxy.port = PortNumber(http ? sys.FPortHTTP : sys.FPortHTTPS);
    } else {
        return client;
    }
    // Only a proxy without a stored user name joins the shared login. SetProxy has to come before
    // Remembered, because it drops a login that belonged to a different proxy.
    if (proxy.userName.empty()) {
        THTTPAuth& auth = THTTPAuth::Instance();
        auth.SetProxy(proxy.host, std::to_string(proxy.port));
        auth.Remembered(proxy.userName, proxy.password);
        // Capturing auth by reference is fine for any client lifetime short of process exit, since
        // it is the process-wide static instance.
        client->OnProxyAuthorization = [&auth](TMainElHTTPSClient& sender, std::string& login,
                                               std::string& password) {
            return auth.Authorization(sender, login, password);
        };
        client->OnProxyStatus = [&auth](TMainElHTTPSClient& sender, int status,
                                        const std::string& line) {
            auth.Status(sender, status, line);
        };
    }
    client->SetProxy(proxy);
    return client;
}

// The settings object ends with this call; the client takes values out of it and keeps no pointer
// to it.
std::unique_ptr<TMainElHTTPSClient> CreateHTTPSClientFromText(std::string_view stored,
                                                              bool forHTTPS) {
    TPelmixLIBInternetSettings settings;
    settings.SetAsString(stored);
    return CreateHTTPSClient(&settings, forHTTPS);
}

namespace {

// Function-local statics exist from their first use, so a hook can be set even while other units
// are still initialising.
std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

TGetLoginPasswordForm& Hook() {
    static TGetLoginPasswordForm hook;
    return hook;
}

}  // namespace

void SetGetLoginPasswordForm(TGetLoginPasswordForm hook) {
    std::lock_guard lock(HookLock());
    Hook() = std::move(hook);
}

// The hook is copied under the lock but called outside it, so a hook that itself sets or asks for
// the hook does not block. Null when none is set.
std::unique_ptr<IPelmixLIBLoginPasswordForm> GetLoginPasswordForm() {
    TGetLoginPasswordForm hook;
    {
        std::lock_guard lock(HookLock());
        hook = Hook();
    }
    return hook ? hook() : nullptr;
}

THTTPAuth& THTTPAuth::Instance() {
    static THTTPAuth auth;
    return auth;
}

// The same proxy keeps its remembered login; another host or port clears it, so a login is not
// offered to a proxy it was not entered for.
void THTTPAuth::SetProxy(const std::string& serwer, const std::string& port) {
    std::lock_guard lock(FLock);
    if (serwer == FSerwer && port == FPort) return;
    FSerwer = serwer;
    FPort = port;
    login.clear();
    password.clear();
    AuthTime = 0;
}

void THTTPAuth::Remembered(std::string& outLogin, std::string& outPassword) const {
    std::lock_guard lock(FLock);
    outLogin = login;
    outPassword = password;
}

// Asks the user for the proxy login, starting from the remembered one, and stores it on
// confirmation. False when there is no form or the user cancels; the remembered login then stays
// unchanged.
bool THTTPAuth::Authorization(TMainElHTTPSClient&, std::string& outLogin,
                              std::string& outPassword) {
    auto form = GetLoginPasswordForm();
    if (!form) return false;
    std::string serwer, port;
    {
        // The lock is held just for copying. Kept during the dialog, it would stop other threads
        // that need the login, and the window thread itself could wait on it forever.
        std::lock_guard lock(FLock);
        serwer = FSerwer;
        port = FPort;
        outLogin = login;
        outPassword = password;
    }
    // A window: shown on the window thread, also for a send or preview thread.
    const bool confirmed = platform::ui::App().Dispatch().Call([&] {
        form->SetPrompt("Wpisz dane dostępu do serwera proxy: " + serwer + ":" + port);
        return form->Execute(outLogin, outPassword);
    });
    if (!confirmed) return false;
    std::lock_guard lock(FLock);
    login = outLogin;
    password = outPassword;
    AuthTime = platform::Now();
    return true;
}

// A 407 means the proxy refused the login, so it is forgotten while the proxy stays known. A
// client created afterwards gets an empty login, and its Get asks again.
void THTTPAuth::Status(TMainElHTTPSClient&, int status, const std::string&) {
    if (status != 407) return;
    std::lock_guard lock(FLock);
    login.clear();
    password.clear();
}

// Forgets the proxy along with the login, so the next SetProxy with a real address starts afresh.
void THTTPAuth::Reset() {
    std::lock_guard lock(FLock);
    FSerwer.clear();
    FPort.clear();
    login.clear();
    password.clear();
    AuthTime = 0;
}

}  // namespace qo::lib
