// The outbox window as a person uses it, headless: sign with a chosen certificate, look at the
// signed data, send, watch the grid; and an outbox of documents that were sent before.

#include "EDeklaracje/root_ca_installer.h"
#include "EDeklaracje/send_data_edeklaracje.h"
#include "platform/ui/grid.h"
#include "platform/ui/html_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/page_control.h"
#include "tests/EDeklaracje/send_thread_test_support.h"

namespace qo::edeklaracje {
namespace {

using platform::ui::Button;
using platform::ui::ListBox;
using platform::ui::PageControl;
using platform::ui::Window;

class OutboxWindowTest : public test::OutboxPeerTest {
protected:
    // The installer is reset before each test, so that none depends on what an earlier one did,
    // and its question is answered in advance.
    OutboxWindowTest() {
        ResetRootCertificateInstaller();
        backend.AnswerBox("UWAGA!", "Program zainstaluje", platform::ui::MsgResult::OK);
    }
    // The global list outlives the fixture, so it is emptied for the next test.
    ~OutboxWindowTest() override { GlobalXMLDataList().Clear(); }

    static std::string ActivePage(const Window& w) {
        return w.Get<PageControl>("pc_Main").ActivePage()->Name();
    }
};

TEST_F(OutboxWindowTest, SignWithACertificateThenSendAndCloseByItself) {
    Start("");
    // The CA is trusted first, then a certificate issued by it is stored with its key under a
    // password. The same password is typed at the prompt below.
    qo::test::SigningCA ca;
    stores.Trust(ca.Root());
    stores.AddWithPkcs12(ca.Issue({}), "tajne", "Jan");
    GlobalXMLDataList().Clear();
    const std::string* ref = nullptr;
    ASSERT_TRUE(AddXMLData(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja xmlns=\"http://crd.gov.pl/wzor/"
        "2024/10/15/13535/\"><Naglowek><KodUrzedu>0202</KodUrzedu></Naglowek></Deklaracja>",
        "", "", ref, "PIT-11", 0));
    // Runs when the certificate list opens, which happens inside the click on b_Sign further down.
    // It picks the first certificate and confirms.
    backend.OnModal("TCertList_Form", [](Window& w) {
        w.Get<ListBox>("ListBox1").Select(0);
        w.Get<Button>("Button1").Click();
    });
    backend.AnswerInput("Podpis elektroniczny", "tajne");

    // Filled inside the handler and checked after the window has gone, when its controls can no
    // longer be read.
    std::string signedPage, grid;
    backend.OnModal("TPocztaEDeklaracje_Form", [&](Window& w) {
        auto& form = static_cast<TPocztaEDeklaracje_Form&>(w);
        EXPECT_EQ(ActivePage(form), "ts_XML");
        EXPECT_FALSE(form.FindControl("p_XMLTop")->visible);  // one document
        form.Get<Button>("b_Sign").Click();
        // A failed ASSERT here leaves only the handler, not the test. The signed page is read
        // before sending, which moves the window to another page.
        ASSERT_EQ(ActivePage(form), "ts_SignedData");
        signedPage = form.Get<platform::ui::HtmlView>("hv_SignedData").Html();
        PressSend(form);
        EXPECT_EQ(ActivePage(form), "ts_Send");
        // The handler does not close the window itself: Serve carries the sending through, and the
        // window goes away once the document is settled.
        EXPECT_TRUE(Serve(form));
        auto& sg = form.Get<platform::ui::StringGrid>("sg_Send");
        // Row 1 is the row of the only document. Its five cells are joined with bars, so that one
        // comparison covers title, state, reference, status code and status text.
        for (int col = 0; col < 5; ++col) grid += sg.Cell(col, 1) + "|";
    });
    EXPECT_TRUE(ShowPocztaEDeklaracje(0, GlobalXMLDataList(), true, 4, nullptr));
    EXPECT_NE(signedPage.find("Podpisane dane są gotowe do wysłania."), std::string::npos);
    EXPECT_NE(signedPage.find("Do podpisywania użyto certyfikat wystawiony:"), std::string::npos);
    EXPECT_NE(signedPage.find("PIT-11 - Podpisano ceryfikatem"), std::string::npos);
    const TXMLData& data = *GlobalXMLDataList().Items(0);
    EXPECT_EQ(data.FStatus, 200) << data.FStatusTxt;
    EXPECT_EQ(grid, "PIT-11|przyjęte|" + data.FRefId + "|200|" + data.FStatusTxt + "|");
    // One request only: following the status must not send the document again.
    EXPECT_EQ(Count("sendDocument"), 1);
}

TEST_F(OutboxWindowTest, DocumentsSentBeforeOpenOnTheSendingPage) {
    Start("");
    for (int i = 0; i < 2; ++i) {
        // Sends directly, without the window, to get a reference that the peer knows.
        TSendDataEDeklaracje sender;
        sender.SetGatewayTest(true);
        sender.SetSignatureType(stPIT_EDEK);
        ASSERT_TRUE(sender.SendDataWithoutCert(test::AuthorizedDeclaration()));
        // The entry has a reference but no text, so all the window can do is ask for its status.
        auto data = std::make_unique<TXMLData>(sender.NrRef());
        data->FSignatureType = stPIT_EDEK;
        list.Add(std::move(data));
    }
    std::string page;
    backend.OnModal("TPocztaEDeklaracje_Form", [&](Window& w) {
        auto& form = static_cast<TPocztaEDeklaracje_Form&>(w);
        EXPECT_TRUE(Serve(form));
        page = ActivePage(form);
    });
    EXPECT_TRUE(ShowPocztaEDeklaracje(0, list, true, 4, nullptr));
    EXPECT_EQ(page, "ts_Send");
    // Opening the window must not send the documents again.
    EXPECT_EQ(Count("sendUnsignDocument"), 2);  // the two sends above only
    for (int i = 0; i < 2; ++i) EXPECT_EQ(list.Items(i)->FStatus, 200) << i;
}

// The documents page: the list with several documents, the XML page, and a test version that
// switches to the form view after a second.
TEST_F(OutboxWindowTest, DocumentsPageListsShowsXmlAndSwitchesToTheFormView) {
    // Without a form code the preview fails at once, before anything is fetched.
    AddSigned("PIT-11 *** WERSJA TESTOWA ***").FSignedData.clear();
    // Without signed data there is nothing to send yet. This one has no title either, so the list
    // shows it as XML 2.
    AddSigned("").FSignedData.clear();
    std::string xmlPage, formView;
    backend.OnModal("TPocztaEDeklaracje_Form", [&](Window& w) {
        // Hides the fixture's list of documents inside the handler; this one is the list box.
        auto& list = w.Get<ListBox>("lb_XML");
        EXPECT_TRUE(w.FindControl("p_XMLTop")->visible);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Items()[1].text, "XML 2");
        auto& view = w.Get<platform::ui::HtmlView>("hv_XML");
        // Copied now, because the same viewer shows the form view after the switch.
        xmlPage = view.Html();
        // Time moves only through Advance. At 999 ms the XML page must still be there, and one
        // more millisecond makes the full second.
        backend.Advance(999);
        EXPECT_EQ(w.Get<platform::ui::TabControl>("tc_XML").TabIndex(), 0);
        backend.Advance(1);
        formView = view.Html();
        EXPECT_EQ(w.Get<platform::ui::TabControl>("tc_XML").TabIndex(), 1);
        // The form view cannot be zoomed.
        auto& menu = w.Get<platform::ui::PopupMenu>("pm_View");
        backend.AnswerPopup("pm_View", "");
        // The item is checked only after the menu has been opened over the form view.
        menu.Popup({0, 0});
        EXPECT_FALSE(menu.Find("mi_ZoomIn")->enabled);
        w.Close();
    });
    // The window was closed by hand with nothing sent, so the result is false, unlike in the two
    // tests above.
    EXPECT_FALSE(ShowPocztaEDeklaracje(0, list, true, 4, nullptr));
    EXPECT_NE(xmlPage.find("<h2>PIT-11 *** WERSJA TESTOWA ***</h2>"), std::string::npos);
    EXPECT_NE(xmlPage.find("&lt;Deklaracja xmlns"), std::string::npos) << xmlPage;
    EXPECT_EQ(xmlPage.find("<h2>XML 2</h2>"), std::string::npos);  // only the selected one
    EXPECT_NE(formView.find("nie odnaleziono artybutu \"KodFormularza\""), std::string::npos)
        << formView;
}

}  // namespace
}  // namespace qo::edeklaracje
