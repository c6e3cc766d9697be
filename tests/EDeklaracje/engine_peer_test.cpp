// The engine against the local gateway peer, as a separate process speaking HTTPS.
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "EDeklaracje/send_data_edeklaracje.h"
#include "EDeklaracje/zip_routines.h"
#include "platform/reg_file.h"
#include "platform/registry_hive.h"
#include "platform/ui/headless.h"
#include "tests/EDeklaracje/engine_test_support.h"
#include "tests/support/gateway_peer_process.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_tls.h"

namespace qo::edeklaracje {
namespace {

// Used by both the embedded block and the UBD wrapper, which must name the same namespace.
const std::string AuthNs = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";

// The inner text goes last in the root, where the authorization block belongs; an empty one gives
// a declaration without authorization data.
std::string Declaration(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Deklaracja "
           "xmlns=\"http://crd.gov.pl/wzor/2024/10/15/13535/\"><Naglowek><KodUrzedu>0202"
           "</KodUrzedu></Naglowek>" +
           inner + "</Deklaracja>";
}

// Built from AuthNs when the program starts. Constants of one source file are initialized from top
// to bottom, so AuthNs must stay above it.
const std::string Block = "<podp:DaneAutoryzujace xmlns:podp=\"" + AuthNs +
                          "\"><podp:PESEL>80010111110</podp:PESEL><podp:ImiePierwsze>JAN"
                          "</podp:ImiePierwsze><podp:Nazwisko>KOWALSKI</podp:Nazwisko>"
                          "<podp:DataUrodzenia>1980-01-01</podp:DataUrodzenia><podp:Kwota>123.50"
                          "</podp:Kwota></podp:DaneAutoryzujace>";

// Reads the bytes unchanged; a file that cannot be opened gives an empty string, which then shows
// up as a failed find in the caller.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A peer in a folder of the test, its CA in the user's Root folder and the four hosts on it.
class EnginePeerTest : public ::testing::Test {
protected:
    // Only the path is set here; the test that runs the C program creates the folders.
    EnginePeerTest() : home(registry.folder() / "home") {}

    // Must be called first in each test. The peer has to be running before its CA file can be read
    // and its address is known, and both are needed before a sender can connect. The schema option
    // is passed only where the ministry's folder is available.
    void Start(const std::string& script) {
        std::vector<std::string> extra;
        if (const auto ministry = qo::test::MinistryDir())
            extra = {"--auth-schema", (*ministry / "common" / "sig-2008_v2-0.xsd").string()};
        peer = std::make_unique<qo::test::GatewayPeerProcess>(
            QO_GATEWAY_PEER, registry.folder() / "peer", script, extra);
        folders.Add("Root", "peer-ca.pem", Read(peer->CaCertificate()));
        const std::string host = peer->HostAndPort();
        test::SetServiceHosts(host, host, host, host);
    }

    qo::test::TempRegistry registry;
    qo::test::TempCertFolders folders;
    platform::ui::HeadlessBackend backend;
    std::filesystem::path home;
    // Null until Start. Declared last so that it is destroyed first, while the folder it works in,
    // inside the registry's, is still there.
    std::unique_ptr<qo::test::GatewayPeerProcess> peer;
};

TEST_F(EnginePeerTest, AuthorizationDataSentThenStatusAndReceipt) {
    Start("");
    TSendDataEDeklaracje sender;
    sender.SetGatewayTest(true);
    sender.SetSignatureType(stPIT_EDEK);
    // With an empty script the peer moves one status on with each request: 301 for the send, then
    // 302 and 200 for the two refreshes.
    ASSERT_TRUE(sender.SendDataWithoutCert(Declaration(Block))) << sender.LastError()->GetText();
    EXPECT_EQ(sender.Status(), 301);
    ASSERT_FALSE(sender.NrRef().empty());
    const std::string reference = sender.NrRef();

    ASSERT_TRUE(sender.RefreshStatusAndUPO());
    EXPECT_EQ(sender.Status(), 302);
    ASSERT_TRUE(sender.RefreshStatusAndUPO());
    EXPECT_EQ(sender.Status(), 200);
    EXPECT_NE(sender.OutputData().find("Potwierdzenie"), std::string::npos);
    // The receipt must name this document, not just be a receipt.
    EXPECT_NE(sender.OutputData().find(reference), std::string::npos);

    // The UBD wrapper: its digest is checked, and the authorization data in it.
    const std::string inner = Declaration("");
    auto wrapper = [&](const std::string& digest) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PodpisDaneAutoryzujace xmlns=\"" +
               AuthNs +
               "\"><PESEL>80010111110</PESEL><Nazwisko>KOWALSKI</Nazwisko><ImiePierwsze>JAN"
               "</ImiePierwsze><DataUrodzenia>1980-01-01</DataUrodzenia><Kwota>123.50</Kwota>"
               "<FunkcjaSkrotu>MD5</FunkcjaSkrotu><SkrotDokumentu>" +
               digest + "</SkrotDokumentu><Dokument>" + EncodeBase64Lines(inner) +
               "</Dokument></PodpisDaneAutoryzujace>";
    };
    TSendDataEDeklaracje ubd;
    ubd.SetSignatureType(stPIT_UBD);
    ASSERT_TRUE(ubd.SendDataWithoutCert(wrapper(MD5Hex(inner)))) << ubd.LastError()->GetText();
    EXPECT_EQ(ubd.Status(), 301);
    // The right length for an MD5 in hex but not the digest of inner. As with other refusals, the
    // call returns true and the status carries the verdict.
    ASSERT_TRUE(ubd.SendDataWithoutCert(wrapper(std::string(32, 'A'))));
    EXPECT_GE(ubd.Status(), 400);
}

TEST_F(EnginePeerTest, NoAnswerAndFaultsFromThePeer) {
    // One script line is used up by each send, so the lines must stay in the order of the cases
    // below.
    Start("send drop\nsend fault\nsend empty\n");
    struct Case {
        const char* name;
        int errorId;
        // Whether it stays open if the document arrived. A dropped connection and an empty reply
        // leave it open; a fault is an answer, so it does not.
        bool noAnswer;
    } cases[] = {{"dropped", ErrorConnectionDetail, true},
                 {"fault", ErrorConnectionDetail, false},
                 {"empty", ErrorConnection, true}};
    for (const Case& c : cases) {
        // A new sender for each case, so that no status, reference or error is carried over from
        // the one before.
        TSendDataEDeklaracje sender;
        sender.SetSignatureType(stPIT_EDEK);
        EXPECT_FALSE(sender.SendDataWithoutCert(Declaration(Block))) << c.name;
        // A failed send must leave no status and no reference that could be taken for those of an
        // accepted document.
        EXPECT_EQ(sender.Status(), 0) << c.name;
        EXPECT_TRUE(sender.NrRef().empty()) << c.name;
        EXPECT_EQ(sender.NoAnswer(), c.noAnswer) << c.name;
        const IErrorPtr error = sender.LastError();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->GetId(), c.errorId) << c.name << ": " << error->GetText();
    }
}

// The C program, in its own process, reads a status on-line: the gateway answers 300, so UBD is
// asked next and gives 200 with the receipt.
TEST_F(EnginePeerTest, CProgramReadsTheStatusOnLine) {
    Start("poll 300\nsequence 200\n");
    TSendDataEDeklaracje sender;
    sender.SetGatewayTest(true);
    sender.SetSignatureType(stPIT_EDEK);
    ASSERT_TRUE(sender.SendDataWithoutCert(Declaration(Block)));
    const std::string reference = sender.NrRef();

    // The child finds its registry and Root folder under XDG_CONFIG_HOME.
    const std::filesystem::path hive = home / "OrvikSD" / "registry";
    std::filesystem::create_directories(hive);
    std::filesystem::create_directories(home / "machine");
    {
        // Both databases are closed at the end of this block, before the child process opens the
        // same hive.
        auto user = platform::HiveDatabase::Open(hive, platform::HiveDatabase::OpenMode::Create);
        auto machine = platform::HiveDatabase::Open(home / "machine",
                                                    platform::HiveDatabase::OpenMode::Create);
        const std::string host = peer->HostAndPort();
        // Only the two test hosts are written, and both lead to the peer. The import takes a user
        // and a machine hive, though these keys touch the user's alone.
        const std::string reg =
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\OrvikSD\\EDeklaracje]\r\n\"HostBramkaTest\"=\"" +
            host + "\"\r\n\"HostUBDTest\"=\"" + host + "\"\r\n";
        // The result's line is 0 when the whole text was imported.
        ASSERT_EQ(platform::ImportRegFile(reg, user.get(), machine.get()).line, 0);
    }
    std::filesystem::create_directories(home / "OrvikSD" / "certs" / "Root");
    // The child looks under its own home, so the certificate that Start added to the fixture's
    // folder does not help it.
    std::filesystem::copy_file(peer->CaCertificate(),
                               home / "OrvikSD" / "certs" / "Root" / "ca.pem");

    std::vector<std::string> env;
    // Leaves out any XDG_CONFIG_HOME of the parent, so that the one added below is the only entry;
    // with two, the child might read the wrong one.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.emplace_back(*e);
    env.push_back("XDG_CONFIG_HOME=" + home.string());
    std::vector<std::string> args{QO_ENGINE_ABI_TEST, QO_SHARED_LIBRARY, peer->HostAndPort(),
                                  reference};
    // These hold pointers into the strings of args and env, so neither vector may change from here
    // until the spawn. Both arrays must end with a null pointer.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] has to be a path to the program. It returns an
    // error number, with 0 for success.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first; a child
    // killed by a signal fails the check.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string log = Read(peer->Dir() / "requests.log");
    // A log entry has the operation, the reference and the status separated by tabs, so one search
    // checks all three.
    const std::size_t legacy = log.find("requestUPO\t" + reference + "\t300");
    const std::size_t ubd = log.find("PobierzUpoPytanie\t" + reference + "\t200");
    EXPECT_NE(legacy, std::string::npos) << log;
    EXPECT_NE(ubd, std::string::npos) << log;
    // The log grows in the order of the requests, so the smaller offset proves that the gateway
    // was asked before UBD.
    EXPECT_LT(legacy, ubd);
}

}  // namespace
}  // namespace qo::edeklaracje
