// Filing end to end through the host exports: the library's own engine, its outbox window and
// send threads, and the local gateway peer.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "EDeklaracje/root_ca_installer.h"
#include "include/QendroOrvikLib.h"
#include "platform/ui/control.h"
#include "tests/EDeklaracje/send_thread_test_support.h"
#include "tests/library/host_test_support.h"

namespace qo::library {
namespace {

using platform::ui::Button;
using platform::ui::ListBox;
using platform::ui::Window;

class FilingTest : public edeklaracje::test::OutboxPeerTest {
protected:
    FilingTest() : before(std::filesystem::current_path()) {
        edeklaracje::ResetRootCertificateInstaller();
        backend.AnswerBox("UWAGA!", "Program zainstaluje", platform::ui::MsgResult::OK);
        std::filesystem::current_path(kSample);
        backend.OnModal("TPocztaEDeklaracje_Form", [this](Window& w) {
            auto& form = static_cast<edeklaracje::TPocztaEDeklaracje_Form&>(w);
            form.Get<Button>("b_Sign").Click();
            PressSend(form);
            EXPECT_TRUE(Serve(form));
        });
    }
    ~FilingTest() override {
        ::Clear();
        SetStatusTest(0);
        std::filesystem::current_path(before);
    }

    void AddSample(const std::string& digx, const std::string& forms) {
        Arg name(digx), body(ReadFile(kSample / digx));
        ASSERT_EQ(AddDigX(name.b, body.b), QO_TRUE);
        Arg data(ReadFile(kSample / forms));
        ASSERT_EQ(AddData(data.b), QO_TRUE);
    }

    std::filesystem::path before;
};

TEST_F(FilingTest, SignedAndAuthorizedDeclarationsAreFiledAndTheirStatusReadAgain) {
    Start("");
    qo::test::SigningCA ca;
    stores.Trust(ca.Root());
    stores.AddWithPkcs12(ca.Issue({}), "tajne", "Jan");
    backend.OnModal("TCertList_Form", [](Window& w) {
        w.Get<ListBox>("ListBox1").Select(0);
        w.Get<Button>("Button1").Click();
    });
    backend.AnswerInput("Podpis elektroniczny", "tajne");
    SetStatusTest(1);
    struct Case {
        const char* name;
        const char* digx;
        const char* forms;
        const char* id;
        bool useAuth;
        const char* auth;
        const char* operation;  // the peer's operation for the post
    } cases[] = {
        {"signed with a certificate", "ZZ1.DIGX", "forms.ini", "2001", false, "", "sendDocument"},
        {"authorization data", "ZZ1B.DIGX", "forms-autoryzacja.ini", "2002", true,
         "PESEL=80010111110,IMIE1=JAN,NAZWISKO=KOWALSKI,DATAUR=1980-01-01,KWOTAPOP=123.50",
         "sendUnsignDocument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::Clear();
        AddSample(c.digx, c.forms);
        Arg id(c.id), auth(c.auth);
        QO_BSTR xml = nullptr, raport = nullptr;
        EXPECT_EQ(CreateXMLAndSend(id.b, &xml, &raport, QO_FALSE, c.useAuth ? QO_TRUE : QO_FALSE,
                                   auth.b, 1, nullptr),
                  QO_TRUE);
        Take(xml);
        const std::string report = Take(raport);
        EXPECT_NE(report.find("Numer statusu: <b>200</b>"), std::string::npos) << report;
        EXPECT_EQ(Count(c.operation), 1);

        QO_BSTR data = nullptr;
        ASSERT_EQ(GetData(id.b, &data, 0), QO_TRUE);
        const std::string saved = Take(data);
        const std::size_t at = saved.find("IdRefs=");
        ASSERT_NE(at, std::string::npos) << saved;
        const std::string ref = saved.substr(at + 7, saved.find_first_of("\r\n", at) - at - 7);
        ASSERT_EQ(ref.size(), 32u) << saved;
        EXPECT_NE(saved.find("statusNo=200"), std::string::npos) << saved;
        EXPECT_NE(saved.find("NumerReferencyjny&gt;" + ref), std::string::npos) << saved;

        Arg refArg(ref);
        QO_BSTR statusReport = nullptr, text = nullptr;
        int32_t status = 0;
        EXPECT_EQ(ReadStatus(0, refArg.b, &statusReport, &status, &text, QO_TRUE, QO_TRUE),
                  QO_TRUE);
        Take(statusReport);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(Take(text), "Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO");
    }
}

}  // namespace
}  // namespace qo::library
