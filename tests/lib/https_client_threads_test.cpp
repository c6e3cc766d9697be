#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "lib/https_client.h"
#include "platform/ui/app.h"
#include "tests/support/temp_registry.h"
#include "tests/support/test_tls.h"

namespace qo::lib {
namespace {

class AnsweringForm : public IPelmixLIBLoginPasswordForm {
public:
    void SetPrompt(const std::string&) override {}
    bool Execute(std::string& login, std::string& password) override {
        login = "jan";
        password = "tajne";
        return true;
    }
};

// Fifteen send or preview threads at once, each with its own client; half of them go through a
// proxy whose credentials the shared THTTPAuth hands out.
TEST(HTTPSClientThreads, FifteenClientsAtOnce) {
    platform::ui::App().Dispatch().AttachToCurrentThread();
    test::TestCA ca;
    test::TempCertFolders folders;
    folders.Add("Root", "ca.pem", ca.Root().CertPem());
    test::TempRegistry registry;
    const auto cert = ca.Issue({});
    test::LoopbackHTTPSServer server(cert);
    server.Server().Get("/doc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(10000, 'd'), "text/plain");
    });
    server.Start();
    test::LoopbackConnectProxy proxy;
    proxy.RequireCredentials("jan", "tajne");
    THTTPAuth::Instance().Reset();
    SetGetLoginPasswordForm([] { return std::make_unique<AnsweringForm>(); });

    TPelmixLIBInternetSettings viaProxy;
    viaProxy.SetSettingsText("Proxy=127.0.0.1:" + std::to_string(proxy.Port()) +
                             "\r\nUseUserProxy=1");
    const std::string viaProxyStored = viaProxy.asString();

    constexpr int kThreads = 15;
    constexpr int kRequests = 4;
    std::atomic<int> ok{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequests; ++i) {
                auto client = CreateHTTPSClientFromText(t % 2 ? viaProxyStored : "", true);
                try {
                    if (client->Get(server.Url("/doc")).size() == 10000) ++ok;
                } catch (const EHTTPSClientError& e) {
                    ADD_FAILURE() << (t % 2 ? "proxied: " : "direct: ") << e.what();
                }
            }
            ++done;
        });
    }
    // The login prompt runs on the window thread, which serves it while waiting.
    platform::ui::App().Dispatch().WaitUntil([&] { return done == kThreads; }, 120000);
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ok, kThreads * kRequests);
    SetGetLoginPasswordForm(nullptr);
    THTTPAuth::Instance().Reset();
}

}  // namespace
}  // namespace qo::lib
