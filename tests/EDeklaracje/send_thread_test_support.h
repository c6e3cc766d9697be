#pragma once

// The outbox window against the local gateway peer: a peer per test, its CA trusted, the
// service hosts on it, pre-signed documents with authorization data, and a modal run of the
// window driven by a handler.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include "EDeklaracje/engine_mode.h"
#include "EDeklaracje/outbox_window.h"
#include "EDeklaracje/poczta_edeklaracje_form.h"
#include "EDeklaracje/send_timing.h"
#include "EDeklaracje/xml_data.h"
#include "platform/ui/headless.h"
#include "tests/EDeklaracje/engine_test_support.h"
#include "tests/support/gateway_peer_process.h"

#include "platform/cert_store.h"
#include "tests/support/signing_certs.h"

namespace qo::edeklaracje::test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string AuthorizedDeclaration() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja "
           "xmlns=\"http://crd.gov.pl/wzor/2024/10/15/13535/\"><Naglowek><KodUrzedu>0202"
           "</KodUrzedu></Naglowek><podp:DaneAutoryzujace xmlns:podp=\"http://"
           "e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/\"><podp:PESEL>80010111110"
           "</podp:PESEL><podp:ImiePierwsze>JAN</podp:ImiePierwsze><podp:Nazwisko>KOWALSKI"
           "</podp:Nazwisko><podp:DataUrodzenia>1980-01-01</podp:DataUrodzenia><podp:Kwota>"
           "123.50</podp:Kwota></podp:DaneAutoryzujace></Deklaracja>";
}

// Trusts the peer's CA for the current user and points the four service hosts at the peer.
inline void UsePeer(const qo::test::GatewayPeerProcess& peer) {
    const std::string pem = ReadFile(peer.CaCertificate());
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    platform::X509Ptr ca(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    ASSERT_TRUE(ca);
    platform::AddToStore(platform::CertStoreAccess::CurrentUser, "Root",
                         platform::NewEntry::Certificate(ca.get()));
    const std::string host = peer.HostAndPort();
    SetServiceHosts(host, host, host, host);
}

// How many requests of that operation the peer has had.
inline int PeerRequests(const qo::test::GatewayPeerProcess& peer, const std::string& operation) {
    const std::string log = ReadFile(peer.Dir() / "requests.log");
    int n = 0;
    for (std::size_t at = log.find("\t" + operation + "\t"); at != std::string::npos;
         at = log.find("\t" + operation + "\t", at + 1))
        ++n;
    return n;
}

class OutboxPeerTest : public ::testing::Test {
protected:
    OutboxPeerTest() {
        SetSendSecondMs(20);
        SetEngineMode(em_SecureBB);
        backend.SetFailureReporter([](const std::string&) {});
    }
    ~OutboxPeerTest() override {
        list.Clear();
        SetSendSecondMs(1000);
        SetEngineMode(em_SecureBB);
    }

    void Start(const std::string& script) {
        peer = std::make_unique<qo::test::GatewayPeerProcess>(
            QO_GATEWAY_PEER, registry.folder() / ("peer" + std::to_string(++peers)), script);
        UsePeer(*peer);
    }

    // A document signed with authorization data, ready to post.
    TXMLData& AddSigned(const std::string& title = "", const std::string& refId = "") {
        auto data = std::make_unique<TXMLData>(refId);
        data->FTitle = title;
        data->FSignatureType = stPIT_EDEK;
        data->FXML = AuthorizedDeclaration();
        data->FSignedData = AuthorizedDeclaration();
        TXMLData& ref = *data;
        list.Add(std::move(data));
        return ref;
    }

    int Count(const std::string& operation) const { return PeerRequests(*peer, operation); }

    // Lets the window run (time passes, work is served) until it closed or Done holds.
    bool Serve(TPocztaEDeklaracje_Form& form, const std::function<bool()>& Done = nullptr,
               int real_seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(real_seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Done ? Done()
                     : form.GetModalResult() != platform::ui::ModalResult::None && form.ModalDone())
                return true;
            max_threads = std::max(max_threads, form.SendThreadCount());
            backend.Advance(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Shows the window modally; `act` works on it, then it runs until it closes by itself.
    bool Run(std::uint16_t param, const std::function<void(TPocztaEDeklaracje_Form&)>& act,
             TChangeStatusEvent callback = nullptr) {
        backend.OnModal("TPocztaEDeklaracje_Form", [&](platform::ui::Window& w) {
            auto& form = static_cast<TPocztaEDeklaracje_Form&>(w);
            act(form);
            EXPECT_TRUE(Serve(form)) << "the window did not close by itself";
        });
        return ShowPocztaEDeklaracje(0, list, true, param, callback);
    }

    static void PressSend(TPocztaEDeklaracje_Form& form) {
        form.Get<platform::ui::Button>("b_Send").Click();
    }

    qo::test::TempRegistry registry;
    qo::test::TempCertStores stores;
    platform::ui::HeadlessBackend backend;
    std::unique_ptr<qo::test::GatewayPeerProcess> peer;
    TXMLDataList list;
    int max_threads = 0;
    int peers = 0;
};

}  // namespace qo::edeklaracje::test
