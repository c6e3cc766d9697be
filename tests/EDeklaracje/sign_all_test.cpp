/*
 * Tests signing of the whole global outbox through the certificate window. Each test puts a
 * certificate into the temporary store, adds documents with AddXMLData, scripts the window's
 * answer and calls SignAll. The window handler and the passphrase must be in place before SignAll,
 * which asks for them while it runs.
 */
#include <gtest/gtest.h>

#include "EDeklaracje/xml_data.h"
#include "platform/ui/window.h"
#include "tests/EDeklaracje/signing_fixture.h"

namespace qo::edeklaracje {
namespace {

class SignAllTest : public SigningTest {
protected:
    // The list is global and outlives the fixture, so its documents would otherwise reach the next
    // test; a destructor also runs after a failed ASSERT.
    ~SignAllTest() override { GlobalXMLDataList().Clear(); }
};

TEST_F(SignAllTest, TheOutboxSignsWithTheCertificateChosenInTheWindow) {
    stores.AddWithPkcs12(ca.Issue({}), "tajne", "Jan");
    GlobalXMLDataList().Clear();
    const std::string* ref = nullptr;
    ASSERT_TRUE(AddXMLData("<Deklaracja xmlns=\"http://crd.gov.pl/wzor/x/\"><P>1</P></Deklaracja>",
                           "", "", ref, "PIT", 0));
    ASSERT_TRUE(AddXMLData("<Deklaracja xmlns=\"http://crd.gov.pl/wzor/x/\"><P>2</P></Deklaracja>",
                           "", "", ref, "PIT", 0));
    ui.OnModal("TCertList_Form", [](platform::ui::Window& w) {
        w.Get<platform::ui::ListBox>("ListBox1").Select(0);
        w.Get<platform::ui::Button>("Button1").Click();
    });
    AnswerPassphrase("tajne");  // once for the whole run
    ASSERT_TRUE(GlobalXMLDataList().SignAll())
        << (GlobalXMLDataList().LastError() ? GlobalXMLDataList().LastError()->GetText() : "");
    EXPECT_EQ(GlobalXMLDataList().CertIndex(), 0);
    EXPECT_EQ(GlobalXMLDataList().FCertName, "Jan Testowy");
    EXPECT_EQ(GlobalXMLDataList().FIssuer, "Testowe CA podpisu");
    // Both documents must verify, although the window and the passphrase were answered for a
    // single choice.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Verify(GlobalXMLDataList().Items(i)->FSignedData), "OK");
}

TEST_F(SignAllTest, ACancelledChoiceSignsNothing) {
    stores.AddWithPkcs12(ca.Issue({}), "tajne", "Jan");
    GlobalXMLDataList().Clear();
    const std::string* ref = nullptr;
    ASSERT_TRUE(AddXMLData("<Deklaracja><P>1</P></Deklaracja>", "", "", ref, "PIT", 0));
    ui.OnModal("TCertList_Form",
               [](platform::ui::Window& w) { w.Get<platform::ui::Button>("Button2").Click(); });
    EXPECT_FALSE(GlobalXMLDataList().SignAll());
    EXPECT_EQ(GlobalXMLDataList().Items(0)->FSignedData, "");
    // A cancelled choice differs from a failure: SignAll returns false in both cases, but here no
    // error is left behind.
    EXPECT_FALSE(GlobalXMLDataList().LastError());
}

}  // namespace
}  // namespace qo::edeklaracje
