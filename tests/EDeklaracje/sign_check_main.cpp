// Signs a declaration file with the first certificate of the MY store, the way the outbox does,
// answering the passphrase through the headless UI: sign-check USER_ROOT PASSPHRASE IN OUT.
#include <fstream>
#include <iostream>
#include <sstream>

#include "EDeklaracje/sign_data_edeklaracje.h"
#include "platform/cert_store.h"
#include "platform/ui/headless.h"

int main(int argc, char** argv) {
    using namespace qo;
    if (argc != 5) return 2;
    platform::CertStoreConfig config = platform::CertStoreSettings();
    config.userRoot = argv[1];
    config.systemAnchors = false;
    platform::ConfigureCertStores(config);
    platform::ui::HeadlessBackend ui;
    ui.AnswerInput("Podpis elektroniczny", std::string(argv[2]));
    ui.AnswerBox("UWAGA!", "Program zainstaluje", platform::ui::MsgResult::OK);
    std::ifstream in(argv[3], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    edeklaracje::TSignDataEDeklaracje list("MY");
    if (list.CertificateCount() < 1) {
        std::cerr << "no certificate\n";
        return 1;
    }
    list.SetCertIndex(0);
    std::string signedData;
    if (!list.Sign(text.str(), false, signedData)) {
        std::cerr << list.LastError()->GetText() << "\n";
        return 1;
    }
    std::ofstream(argv[4], std::ios::binary) << signedData;
    return 0;
}
