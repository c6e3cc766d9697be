// Signing a 100 KB declaration (XAdES, RSA-SHA256) with a file key, beside xmlsec1 --sign of the
// same signature template with the same key in the same run; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include <openssl/pem.h>

#include "EDeklaracje/xades_signer.h"
#include "platform/ui/headless.h"
#include "tests/support/signing_certs.h"

namespace {

using namespace qo;

double gLibraryMs = 0, gXmlsecMs = 0;

std::string Declaration(std::size_t bytes) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja "
        "xmlns=\"http://crd.gov.pl/wzor/2023/12/29/13064/\"><PozycjeSzczegolowe>";
    for (int i = 0; xml.size() < bytes; ++i)
        xml += "<Pozycja Nr=\"" + std::to_string(i) +
               "\"><Nazwa>Żółkiewski Łęcki</Nazwa>"
               "<Kwota>1234.50</Kwota></Pozycja>";
    return xml + "</PozycjeSzczegolowe></Deklaracja>";
}

struct Setup {
    test::TempCertStores stores;
    test::SigningCA ca;
    test::SigningCert cert = ca.Issue({});
    platform::ui::HeadlessBackend ui;
    edeklaracje::IPodpisElektronicznyPtr signer;
    std::string declaration = Declaration(100 << 10);
    std::string folder = stores.User().parent_path().string();

    Setup() {
        stores.Trust(ca.Root());
        stores.AddWithPkcs12(cert, "tajne");
        ui.AnswerInput("Podpis elektroniczny", std::string("tajne"));
        ui.AnswerBox("UWAGA!", "Program zainstaluje", platform::ui::MsgResult::OK);
        signer = edeklaracje::IPodpisElektronicznyPtr(edeklaracje::PodpisElektronicznyClass());
        signer->SetListaMagazynCertyfikatowName("MY");
        signer->SetListaCertyfikatowIndex(0);
        // The same document with its values emptied is xmlsec1's template.
        std::string tmpl = signer->PodpiszXML(declaration);
        for (const char* tag : {"ds:DigestValue", "ds:SignatureValue", "ds:X509Certificate"})
            tmpl = std::regex_replace(tmpl,
                                      std::regex(std::string("<") + tag + ">[^<]*</" + tag + ">"),
                                      std::string("<") + tag + "></" + tag + ">");
        // The certificate digest in the signed properties stays: xmlsec1 only signs.
        std::ofstream(folder + "/template.xml", std::ios::binary) << tmpl;
        platform::BioPtr bio(BIO_new_file((folder + "/key.pem").c_str(), "w"));
        PEM_write_bio_PrivateKey(bio.get(), cert.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        bio.reset();
        std::ofstream(folder + "/cert.pem") << cert.CertPem();
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void BM_PodpiszXML_100KB(benchmark::State& state) {
    Setup& s = TheSetup();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(s.signer->PodpiszXML(s.declaration));
    gLibraryMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count() /
                 static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.declaration.size()));
}
BENCHMARK(BM_PodpiszXML_100KB)->Unit(benchmark::kMillisecond);

void BM_Xmlsec1Sign_100KB(benchmark::State& state) {
    Setup& s = TheSetup();
    const std::string command =
        "xmlsec1 --sign --privkey-pem '" + s.folder + "/key.pem," + s.folder +
        "/cert.pem' --id-attr:Id Object --id-attr:Id "
        "SignedProperties --output '" +
        s.folder + "/out.xml' '" + s.folder + "/template.xml' >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("xmlsec1 --sign failed");
            return;
        }
    gXmlsecMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count() /
                static_cast<double>(state.iterations());
}
BENCHMARK(BM_Xmlsec1Sign_100KB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gLibraryMs > 0 && gXmlsecMs > 0)
        std::printf("signing 100 KB: library %.2f ms, xmlsec1 --sign %.2f ms, ratio %.2f\n",
                    gLibraryMs, gXmlsecMs, gLibraryMs / gXmlsecMs);
    return 0;
}
