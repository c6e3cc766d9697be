// 1,000 requests built and posted one after another to a loopback document service: the time
// per request beside the service's own handling time, and their ratio (the library's overhead).
#include <chrono>

#include <benchmark/benchmark.h>

#include "EDeklaracje/send_data_edeklaracje.h"
#include "EDeklaracje/service_settings.h"
#include "lib/registry.h"
#include "platform/registry_types.h"
#include "platform/ui/headless.h"
#include "tests/support/soap_responder.h"
#include "tests/support/temp_registry.h"
#include "tests/support/test_tls.h"

namespace {

using namespace qo;

// Under AddressSanitizer (the smoke run) a request costs a hundred times more; a few serve.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRequests = 20;
#else
constexpr int kRequests = 1000;
#endif

void BM_PostRequests(benchmark::State& state) {
    test::TempRegistry registry;
    test::TestCA ca;
    test::TempCertFolders folders;
    folders.Add("Root", "ca.pem", ca.Root().CertPem());
    platform::ui::HeadlessBackend backend;
    test::SOAPResponder responder(ca.Issue({}));
    {
        lib::TRegistry reg;
        reg.SetRootKey(platform::HKEY_CURRENT_USER);
        reg.OpenKey(edeklaracje::ServicesKey, true);
        reg.WriteString("HostBramkaTest", responder.Host());
    }
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja><Pouczenia>1</Pouczenia>"
        "<podp:DaneAutoryzujace xmlns:podp=\"http://e-deklaracje.mf.gov.pl/Repozytorium/"
        "Definicje/Podpis/\"><podp:NIP>5555555555</podp:NIP></podp:DaneAutoryzujace>"
        "</Deklaracja>";
    int failed = 0;
    double wallMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRequests; ++i) {
            edeklaracje::TSendDataEDeklaracje sender;
            sender.SetGatewayTest(true);
            sender.SetSignatureType(edeklaracje::stPIT_EDEK);
            if (!sender.SendDataWithoutCert(document)) ++failed;
        }
        wallMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    const double requests = static_cast<double>(state.iterations()) * kRequests;
    const double requestMs = wallMs / requests;
    const double peerMs = static_cast<double>(responder.HandlingNanoseconds()) / 1e6 / requests;
    state.counters["request_ms"] = requestMs;
    state.counters["peer_ms"] = peerMs;
    state.counters["ratio"] = peerMs > 0 ? requestMs / peerMs : 0;
    state.counters["failed"] = failed;
    state.counters["requests"] = requests;
}
BENCHMARK(BM_PostRequests)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
