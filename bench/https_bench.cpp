// 1,000 sequential HTTPS GETs of a 10 KB body from a loopback server through the library's
// client, beside the same with curl's command-line tool against the same server (one
// connection each, kept alive). Prints both times and their ratio.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <httplib.h>

#include "lib/https_client.h"
#include "tests/support/test_tls.h"

extern char** environ;

namespace {

using namespace qo;
constexpr int kRequests = 1000;

bool RunCurl(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_HTTPSGet1000VersusCurl(benchmark::State& state) {
    test::TestCA ca;
    test::TempCertFolders folders;
    folders.Add("Root", "ca.pem", ca.Root().CertPem());
    const auto cert = ca.Issue({});
    test::LoopbackHTTPSServer server(cert);
    server.Server().Get("/doc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(10 * 1024, 'd'), "text/plain");
    });
    server.Start();
    const std::string url = server.Url("/doc");
    const auto caFile = folders.User() / "Root" / "ca.pem";
    const auto config = folders.User() / "curl.cfg";
    {
        std::ofstream cfg(config);
        for (int i = 0; i < kRequests; ++i)
            cfg << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }

    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        lib::TMainElHTTPSClient client(true);
        for (int i = 0; i < kRequests; ++i) {
            std::ostringstream body;
            if (client.Get(url, body) != 200 || body.str().size() != 10 * 1024) {
                state.SkipWithError("GET failed");
                return;
            }
        }
        const double ours =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        started = std::chrono::steady_clock::now();
        if (!RunCurl(
                {"curl", "-s", "--http1.1", "--cacert", caFile.string(), "-K", config.string()})) {
            state.SkipWithError("curl failed");
            return;
        }
        const double theirs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        state.counters["client_ms"] = ours;
        state.counters["curl_cli_ms"] = theirs;
        state.counters["ratio"] = ours / theirs;
    }
}
BENCHMARK(BM_HTTPSGet1000VersusCurl)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
