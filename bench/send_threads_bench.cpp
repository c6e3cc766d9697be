// 100 documents through the outbox window's send threads to the local gateway peer, which
// answers every request after a fixed delay: the time with up to 15 workers beside the time
// with one, as a speed-up, printed beside the ideal (15 workers, ceil(100 / 15) rounds).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <benchmark/benchmark.h>
#include <openssl/pem.h>

#include "EDeklaracje/engine_mode.h"
#include "EDeklaracje/outbox_window.h"
#include "EDeklaracje/poczta_edeklaracje_form.h"
#include "EDeklaracje/send_timing.h"
#include "EDeklaracje/service_settings.h"
#include "EDeklaracje/xml_data.h"
#include "lib/registry.h"
#include "platform/cert_store.h"
#include "platform/registry_types.h"
#include "platform/ui/app.h"
#include "platform/ui/headless.h"
#include "tests/support/gateway_peer_process.h"
#include "tests/support/signing_certs.h"
#include "tests/support/temp_registry.h"

namespace {

using namespace qo;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDocuments = 20;
#else
constexpr int kDocuments = 100;
#endif
constexpr int kReplyDelayMs = 100;

const char* const kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja "
    "xmlns=\"http://crd.gov.pl/wzor/2024/10/15/13535/\"><Naglowek><KodUrzedu>0202</KodUrzedu>"
    "</Naglowek><podp:DaneAutoryzujace xmlns:podp=\"http://e-deklaracje.mf.gov.pl/Repozytorium/"
    "Definicje/Podpis/\"><podp:PESEL>80010111110</podp:PESEL><podp:ImiePierwsze>JAN"
    "</podp:ImiePierwsze><podp:Nazwisko>KOWALSKI</podp:Nazwisko><podp:DataUrodzenia>1980-01-01"
    "</podp:DataUrodzenia><podp:Kwota>123.50</podp:Kwota></podp:DaneAutoryzujace></Deklaracja>";

void Trust(const std::filesystem::path& pemFile) {
    std::ifstream in(pemFile, std::ios::binary);
    const std::string pem(std::istreambuf_iterator<char>(in), {});
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    platform::X509Ptr ca(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    platform::AddToStore(platform::CertStoreAccess::CurrentUser, "Root",
                         platform::NewEntry::Certificate(ca.get()));
}

// One run of the window over a fresh outbox; the wall time in milliseconds.
double SendAll(platform::ui::HeadlessBackend& backend, std::uint8_t mode) {
    edeklaracje::SetEngineMode(mode);
    edeklaracje::TXMLDataList list;
    for (int i = 0; i < kDocuments; ++i) {
        auto data = std::make_unique<edeklaracje::TXMLData>();
        data->FSignatureType = edeklaracje::stPIT_EDEK;
        data->FXML = data->FSignedData = kDeclaration;
        list.Add(std::move(data));
    }
    backend.OnModal("TPocztaEDeklaracje_Form", [&](platform::ui::Window& w) {
        w.Get<platform::ui::Button>("b_Send").Click();
        while (!(w.GetModalResult() != platform::ui::ModalResult::None && w.ModalDone())) {
            backend.Advance(5);
            // Serves hand-overs as they come for a real millisecond.
            platform::ui::App().Dispatch().WaitUntil([] { return false; }, 1);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    edeklaracje::ShowPocztaEDeklaracje(0, list, true, 4, nullptr);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->FStatus != 200)
            std::fprintf(stderr, "dokument %d: status %d\n", i, list.Items(i)->FStatus);
    return ms;
}

void BM_SendThreads(benchmark::State& state) {
    test::TempRegistry registry;
    test::TempCertStores stores;
    platform::ui::HeadlessBackend backend;
    backend.SetFailureReporter([](const std::string&) {});
    test::GatewayPeerProcess peer(QO_GATEWAY_PEER, registry.folder() / "peer",
                                  "delay " + std::to_string(kReplyDelayMs) + "\nsequence 200\n");
    Trust(peer.CaCertificate());
    {
        lib::TRegistry reg;
        reg.SetRootKey(platform::HKEY_CURRENT_USER);
        reg.OpenKey(edeklaracje::ServicesKey, true);
        reg.WriteString("HostBramkaTest", peer.HostAndPort());
    }
    edeklaracje::SetSendSecondMs(1);
    double oneMs = 0, manyMs = 0;
    for (auto _ : state) {
        oneMs += SendAll(backend, edeklaracje::em_synapse);
        manyMs += SendAll(backend, edeklaracje::em_SecureBB);
    }
    edeklaracje::SetSendSecondMs(1000);
    edeklaracje::SetEngineMode(edeklaracje::em_SecureBB);
    const double speedUp = oneMs / manyMs;
    const int rounds =
        (kDocuments + edeklaracje::MaxSendThreadCount - 1) / edeklaracje::MaxSendThreadCount;
    const double ideal = static_cast<double>(kDocuments) / rounds;
    state.counters["speed_up"] = speedUp;
    state.counters["ideal"] = ideal;
    std::printf(
        "%d dokumentów, odpowiedź po %d ms: jeden wątek %.0f ms, do 15 wątków %.0f ms; "
        "przyspieszenie %.2fx, idealne %.2fx, stosunek %.2f\n",
        kDocuments, kReplyDelayMs, oneMs / state.iterations(), manyMs / state.iterations(), speedUp,
        ideal, speedUp / ideal);
}
BENCHMARK(BM_SendThreads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
