// The outbox window through the GTK toolkit against the local gateway peer: the documents, the
// signed data and the sending grid once the gateway has accepted both documents.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EDeklaracje/engine_mode.h"
#include "EDeklaracje/outbox_window.h"
#include "EDeklaracje/poczta_edeklaracje_form.h"
#include "EDeklaracje/root_ca_installer.h"
#include "EDeklaracje/send_timing.h"
#include "EDeklaracje/xml_data.h"
#include "platform/cert_store.h"
#include "platform/codepage.h"
#include "platform/ui/grid.h"
#include "platform/ui/page_control.h"
#include "tests/EDeklaracje/send_thread_test_support.h"
#include "tests/library/host_test_support.h"
#include "tests/platform/ui/gtk/desktop_test.h"
#include "tests/support/signing_certs.h"

namespace qo {
namespace {

namespace ui = platform::ui;
using edeklaracje::TPocztaEDeklaracje_Form;

std::string Declaration(const char* office) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja xmlns=\"http://"
               "crd.gov.pl/wzor/2024/10/15/13535/\"><Naglowek><KodUrzedu>") +
           office + "</KodUrzedu></Naglowek></Deklaracja>";
}

class OutboxDesktopTest : public test::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) return;
        edeklaracje::SetSendSecondMs(20);
        edeklaracje::SetEngineMode(edeklaracje::em_SecureBB);
        peer =
            std::make_unique<test::GatewayPeerProcess>(QO_GATEWAY_PEER, registry.folder() / "peer");
        edeklaracje::test::UsePeer(*peer);
    }
    void TearDown() override {
        edeklaracje::GlobalXMLDataList().Clear();
        edeklaracje::SetSendSecondMs(1000);
        DesktopTest::TearDown();
    }

    int Count(const std::string& operation) const {
        return edeklaracje::test::PeerRequests(*peer, operation);
    }

    test::TempRegistry registry;
    test::TempCertStores stores;
    std::unique_ptr<test::GatewayPeerProcess> peer;
};

TEST_F(OutboxDesktopTest, DocumentsSignedDataAndTheAcceptedSending) {
    test::SigningCA ca;
    stores.Trust(ca.Root());
    stores.AddWithPkcs12(ca.Issue({}), "tajne", "Jan Kowalski");
    edeklaracje::ResetRootCertificateInstaller();
    AnswerBox("outbox_root_ca_notice", "OK");
    auto& list = edeklaracje::GlobalXMLDataList();
    list.Clear();
    const std::string* ref = nullptr;
    ASSERT_TRUE(edeklaracje::AddXMLData(Declaration("0202"), "", "", ref, "PIT-11", 0));
    ASSERT_TRUE(edeklaracje::AddXMLData(Declaration("1471"), "", "", ref, "PIT-37", 0));
    OnModal("TCertList_Form", "outbox_cert_list", [](ui::Window& w) {
        w.Get<ui::ListBox>("ListBox1").Select(0);
        w.Get<ui::Button>("Button1").Click();
    });
    OnModal("TInputQueryForm", "outbox_password", [](ui::Window& w) {
        w.Get<ui::Edit>("Value").SetText("tajne");
        w.Get<ui::Button>("OK").Click();
    });
    std::string status;
    OnModal("TPocztaEDeklaracje_Form", "outbox_documents", [&](ui::Window& w) {
        auto& form = static_cast<TPocztaEDeklaracje_Form&>(w);
        auto& pages = form.Get<ui::PageControl>("pc_Main");
        EXPECT_TRUE(form.FindControl("p_XMLTop")->visible);  // two documents listed
        form.Get<ui::Button>("b_Sign").Click();
        ASSERT_EQ(pages.ActivePage()->Name(), "ts_SignedData");
        Shot(form, "outbox_signed");
        form.Get<ui::Button>("b_Send").Click();
        EXPECT_EQ(pages.ActivePage()->Name(), "ts_Send");
        auto& grid = form.Get<ui::StringGrid>("sg_Send");
        EXPECT_TRUE(Pump([&] { return grid.Cell(3, 1) == "200" && grid.Cell(3, 2) == "200"; }))
            << grid.Cell(4, 1);
        ui::CellStyle style;
        grid.on_get_cell_style(grid, 3, 1, style);
        EXPECT_TRUE(style.bold);
        EXPECT_EQ(style.font_color, ui::kClGreen);
        Shot(form, "outbox_sending");
        status = grid.Cell(1, 1);
        form.Get<ui::Button>("bClose").Click();
    });
    EXPECT_TRUE(edeklaracje::ShowPocztaEDeklaracje(0, list, true, 0, nullptr));
    EXPECT_EQ(status, "przyjęte");
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Items(i)->FStatus, 200) << i;
    EXPECT_EQ(shots, (std::vector<std::string>{"outbox_documents", "outbox_root_ca_notice",
                                               "outbox_cert_list", "outbox_password",
                                               "outbox_signed", "outbox_sending"}));
}

// What `qohost wizard` does with authorization data: the send window on the sample's form set,
// "Wyślij", and the outbox posting the document to the gateway.
TEST_F(OutboxDesktopTest, WizardSendsWithAuthorizationDataThroughTheOutbox) {
    using library::Arg;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(library::kSample);
    edeklaracje::ResetRootCertificateInstaller();
    AnswerBox("wizard_root_ca_notice", "OK");
    Arg name("ZZ1B.DIGX");
    Arg definition(library::ReadFile(library::kSample / "ZZ1B.DIGX"));
    ASSERT_TRUE(AddDigX(name.b, definition.b));
    Arg data(platform::Cp1250ToUtf8(library::ReadFile(library::kSample / "forms-autoryzacja.ini")));
    ASSERT_TRUE(AddData(data.b));
    OnModal("TSelectFormulToSend_Form", "wizard_authorized", [](ui::Window& w) {
        w.Get<ui::Button>("b_Wyslij").Click();
        w.Close();
    });
    std::string status;
    OnModal("TPocztaEDeklaracje_Form", "wizard_outbox", [&](ui::Window& w) {
        auto& form = static_cast<TPocztaEDeklaracje_Form&>(w);
        form.Get<ui::Button>("b_Sign").Click();
        form.Get<ui::Button>("b_Send").Click();
        auto& grid = form.Get<ui::StringGrid>("sg_Send");
        EXPECT_TRUE(Pump([&] { return grid.Cell(3, 1) == "200"; })) << grid.Cell(4, 1);
        Shot(form, "wizard_sending");
        status = grid.Cell(3, 1);
        form.Get<ui::Button>("bClose").Click();
    });
    Arg auth("PESEL=80010111110,IMIE1=JAN,NAZWISKO=KOWALSKI,DATAUR=1980-01-01,KWOTAPOP=123.50");
    ShowWizard(0, QO_TRUE, auth.b, QO_TRUE);
    EXPECT_EQ(status, "200");
    EXPECT_EQ(Count("sendUnsignDocument"), 1);
    EXPECT_EQ(Count("sendDocument"), 0);
    EXPECT_EQ(shots, (std::vector<std::string>{"wizard_authorized", "wizard_outbox",
                                               "wizard_sending", "wizard_root_ca_notice"}));
    Clear();
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace qo
