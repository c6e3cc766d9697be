#include "lib/https_client.h"

namespace qo::lib {

struct TMainElHTTPSClient::Impl {};

std::string CertReasonsText(unsigned) { return {}; }
std::string CertProblemText(unsigned, std::string_view) { return {}; }

TMainElHTTPSClient::TMainElHTTPSClient(bool forHTTPS) : FForHTTPS(forHTTPS) {}
TMainElHTTPSClient::~TMainElHTTPSClient() = default;
std::int32_t TMainElHTTPSClient::Get(const std::string&, std::ostream&) { return 0; }
std::string TMainElHTTPSClient::Get(const std::string&) { return {}; }
std::int32_t TMainElHTTPSClient::Post(const std::string&, const platform::StringList*) { return 0; }
THTTPPostResult TMainElHTTPSClient::PostRaw(const std::string&, std::string_view,
                                            const std::vector<THTTPHeader>&) {
    return {};
}
bool TMainElHTTPSClient::Connected() const { return false; }
void TMainElHTTPSClient::Disconnect() {}

std::unique_ptr<TMainElHTTPSClient> CreateHTTPSClient(TPelmixLIBInternetSettings*, bool forHTTPS) {
    return std::make_unique<TMainElHTTPSClient>(forHTTPS);
}
std::unique_ptr<TMainElHTTPSClient> CreateHTTPSClientFromText(std::string_view, bool forHTTPS) {
    return std::make_unique<TMainElHTTPSClient>(forHTTPS);
}

void SetGetLoginPasswordForm(TGetLoginPasswordForm) {}
std::unique_ptr<IPelmixLIBLoginPasswordForm> GetLoginPasswordForm() { return nullptr; }

THTTPAuth& THTTPAuth::Instance() {
    static THTTPAuth auth;
    return auth;
}
void THTTPAuth::SetProxy(const std::string&, const std::string&) {}
void THTTPAuth::Remembered(std::string&, std::string&) const {}
bool THTTPAuth::Authorization(TMainElHTTPSClient&, std::string&, std::string&) { return false; }
void THTTPAuth::Status(TMainElHTTPSClient&, int, const std::string&) {}
void THTTPAuth::Reset() {}

}  // namespace qo::lib
