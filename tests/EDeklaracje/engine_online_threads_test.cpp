// The loopback document service answers on its own threads.

#include <gtest/gtest.h>

#include "EDeklaracje/engine_exports.h"
#include "EDeklaracje/send_data_edeklaracje.h"
#include "EDeklaracje/xml_data.h"
#include "EDeklaracje/zip_routines.h"
#include "platform/ui/headless.h"
#include "tests/EDeklaracje/engine_test_support.h"
#include "tests/support/soap_responder.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_tls.h"

namespace qo::edeklaracje {
namespace {

// The authorization block is the last child of the root, so a test can cut it out as the text from
// its opening tag up to the closing root tag.
const std::string Declaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja><Naglowek><KodUrzedu>1471</KodUrzedu>"
    "</Naglowek><Pouczenia>1</Pouczenia>"
    "<podp:DaneAutoryzujace xmlns:podp=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/"
    "Podpis/\"><podp:PESEL>80010111110</podp:PESEL><podp:ImiePierwsze>JAN</podp:ImiePierwsze>"
    "<podp:Nazwisko>TESTOWY</podp:Nazwisko><podp:DataUrodzenia>1980-01-01</podp:DataUrodzenia>"
    "<podp:Kwota>123.50</podp:Kwota></podp:DaneAutoryzujace></Deklaracja>";

// Gives nullopt where the ministry's schema folder is not available. The responder is then built
// without a schema, and the test step that needs a schema refusal is skipped.
std::optional<std::filesystem::path> SigSchema() {
    const auto dir = qo::test::MinistryDir();
    if (!dir) return std::nullopt;
    return *dir / "common" / "sig-2008_v2-0.xsd";
}

// The services on a loopback responder whose CA is in the user's Root folder.
class EngineOnlineTest : public ::testing::Test {
protected:
    // All four hosts get the same responder, so a test tells the services apart by the operation
    // recorded, not by the address. The outbox is process-wide, so qo_RemoveXML runs here and
    // again in the destructor to keep one test's documents out of the next.
    EngineOnlineTest() : responder(ca.Issue({}), SigSchema()) {
        folders.Add("Root", "ca.pem", ca.Root().CertPem());
        const std::string host = responder.Host();
        test::SetServiceHosts(host, host, host, host);
        qo_RemoveXML(nullptr);
    }
    ~EngineOnlineTest() override { qo_RemoveXML(nullptr); }

    // Members are built in this order and destroyed in reverse. The ca must stay above the
    // responder, whose certificate it issues in the initializer list.
    qo::test::TempRegistry registry;
    qo::test::TestCA ca;
    qo::test::TempCertFolders folders;
    platform::ui::HeadlessBackend backend;
    qo::test::SOAPResponder responder;
};

TEST_F(EngineOnlineTest, AuthorizationDataSentThenStatusAndReceipt) {
    const std::string* ref = nullptr;
    ASSERT_TRUE(AddXMLData(Declaration, "", "", ref, "T", 0));
    // A reference into the global list, not a copy: the edit of FXML below changes the stored
    // document.
    TXMLData& data = *GlobalXMLDataList().GetXMLDataByRefId(*ref);
    ASSERT_EQ(data.FSignatureType, stPIT_EDEK);
    // What the sign function puts back: the block before the closing root tag.
    const std::size_t end = Declaration.find("<podp:DaneAutoryzujace");
    // Despite its name, end is where the block starts; the block runs from there to the closing
    // root tag.
    const std::string block = Declaration.substr(end, Declaration.find("</Deklaracja>") - end);
    // insert changes data.FXML in place and returns it, so document is a copy of the text with the
    // block back inside the root.
    const std::string document = data.FXML.insert(data.FXML.find("</Deklaracja>"), block);

    TSendDataEDeklaracje sender;
    sender.SetGatewayTest(true);
    sender.SetSignatureType(data.FSignatureType);
    // Nothing is scripted yet, so the 300 checked next is the responder's own first answer to a
    // send.
    ASSERT_TRUE(sender.SendDataWithoutCert(document)) << sender.LastError()->GetText();
    EXPECT_EQ(sender.Status(), 300);
    EXPECT_EQ(sender.NrRef(), "REF1");
    EXPECT_EQ(sender.StatusOpis(), "Dokument w trakcie przetwarzania");

    // The script holds one status for REF1: the first refresh takes the 301, and the second, with
    // the script used up, gets 200 and the receipt.
    responder.Script(false, "REF1", {301});
    EXPECT_TRUE(sender.RefreshStatusAndUPO());
    EXPECT_EQ(sender.Status(), 301);
    EXPECT_TRUE(sender.RefreshStatusAndUPO());
    EXPECT_EQ(sender.Status(), 200);
    EXPECT_NE(sender.OutputData().find(qo::test::SOAPResponder::Receipt("REF1")),
              std::string::npos);

    const auto requests = responder.Requests();
    // One send and two refreshes. The count is taken before the refused send further down, which
    // would add to it.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].operation, "sendUnsignDocument");
    EXPECT_EQ(requests[0].document, document);
    EXPECT_EQ(requests[2].operation, "requestUPO");
    EXPECT_TRUE(responder.Problems().empty());

    // A block the schema refuses (PESEL and NIP both) is rejected with a status, not a failure.
    if (SigSchema()) {
        // The NIP lands right after the PESEL, giving the block two identifiers.
        std::string twice = document;
        twice.insert(twice.find("<podp:ImiePierwsze>"), "<podp:NIP>5555555555</podp:NIP>");
        // The return value says that the service answered; the verdict on the document is in
        // Status, so a refusal still returns true.
        EXPECT_TRUE(sender.SendDataWithoutCert(twice));
        EXPECT_EQ(sender.Status(), 409);
    }
}

TEST_F(EngineOnlineTest, WrapperDigestCheckedByTheUBDService) {
    const std::string inner = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja/>";
    // The digest is a parameter while the document is fixed, so the two can be made to disagree.
    auto wrapper = [&](const std::string& digest) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PodpisDaneAutoryzujace "
               "xmlns=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/\">"
               "<PESEL>80010111110</PESEL><FunkcjaSkrotu>MD5</FunkcjaSkrotu><SkrotDokumentu>" +
               digest + "</SkrotDokumentu><Dokument>" + EncodeBase64Lines(inner) +
               "</Dokument></PodpisDaneAutoryzujace>";
    };
    TSendDataEDeklaracje sender;
    sender.SetSignatureType(stPIT_UBD);
    // The digest is taken over the plain text of inner, not over its Base64 form.
    EXPECT_TRUE(sender.SendDataWithoutCert(wrapper(MD5Hex(inner))));
    EXPECT_EQ(sender.Status(), 301);
    // Thirty-two characters, the length of an MD5 in hex, so it is the value that is refused and
    // not the shape.
    EXPECT_TRUE(sender.SendDataWithoutCert(wrapper(std::string(32, '0'))));
    EXPECT_EQ(sender.Status(), 414);
    EXPECT_TRUE(responder.Problems().empty());
}

TEST_F(EngineOnlineTest, GetStatusAsksTheGatewayThenUBDAfter300) {
    // The first argument of Script picks the service: false is the gateway, true is UBD. Each gets
    // one answer for the same reference.
    responder.Script(false, "R-9", {300});
    responder.Script(true, "R-9", {200});
    const char* ref = nullptr;
    const char* text = nullptr;
    const char* upo = nullptr;
    const char* errors = nullptr;
    int32_t status = 0;
    // A return of -1 means success here. R-9 was not added to the outbox, so a status can be read
    // by reference alone.
    ASSERT_EQ(qo_GetStatus("R-9", &ref, &status, &text, &upo, 1, -1, &errors), -1);
    EXPECT_STREQ(ref, "R-9");
    EXPECT_EQ(status, 200);
    EXPECT_NE(std::string(upo).find("<Potwierdzenie"), std::string::npos);
    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].operation, "requestUPO");
    EXPECT_EQ(requests[1].operation, "PobierzUpoPytanie");

    // A document of the outbox that got no answer is settled by the status read.
    const char* temporary = nullptr;
    ASSERT_EQ(qo_AddXML2("<D/>", "R-10", 0, "T", &temporary), -1);
    TXMLData& data = *GlobalXMLDataList().GetXMLDataByRefId("R-10");
    // Set by hand to put the document in the state of a send whose reply was lost. R-10 has no
    // script, so the responder gives its default 200.
    data.FSentWithoutReply = true;
    ASSERT_EQ(qo_GetStatus("R-10", &ref, &status, &text, &upo, 1, -1, &errors), -1);
    EXPECT_EQ(status, 200);
    EXPECT_FALSE(data.FSentWithoutReply);
}

TEST_F(EngineOnlineTest, ServiceDownIsAConnectionError) {
    // Only the test gateway's host is replaced, by a port where nobody listens. SetServiceHosts
    // skips empty values, so the other three keep the responder's address from the constructor;
    // SetGatewayTest(true) makes the sender use the replaced one.
    test::SetServiceHosts("", "127.0.0.1:" + std::to_string(qo::test::ClosedLoopbackPort()), "",
                          "");
    TSendDataEDeklaracje sender;
    sender.SetGatewayTest(true);
    sender.SetSignatureType(stPIT_EDEK);
    EXPECT_FALSE(sender.SendDataWithoutCert("<D/>"));
    // The connection was never made, so the document cannot have arrived and its fate is not in
    // doubt.
    EXPECT_FALSE(sender.NoAnswer());
    const IErrorPtr error = sender.LastError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetId(), ErrorConnectionDetail);
    // rfind with position 0 is a prefix test; what follows the quote is left unchecked.
    EXPECT_EQ(error->GetText().rfind("Wystąpił problem połączeniem: \"", 0), 0u);
}

}  // namespace
}  // namespace qo::edeklaracje
