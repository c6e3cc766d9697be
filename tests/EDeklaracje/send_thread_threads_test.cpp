// The send threads and their dispatch on the window thread, against the local gateway peer.

#include "EDeklaracje/send_data_edeklaracje.h"
#include "platform/ui/grid.h"
#include "tests/EDeklaracje/send_thread_test_support.h"

namespace qo::edeklaracje {
namespace {

using test::OutboxPeerTest;

// Each case scripts the peer, runs one document through the outbox and compares the requests made,
// the final status and the receipt with its row.
TEST_F(OutboxPeerTest, PostsRepeatsAndPollsAsTheServiceAnswers) {
    struct Case {
        const char* name;
        const char* script;
        std::uint16_t param;
        bool knownReference;  // the document comes with the reference of an earlier send
        int sends;
        // Equal bounds fix the number of polls exactly; 1 to 7 leaves room for a run whose polling
        // may take more or fewer rounds.
        int minPolls;
        int maxPolls;
        std::int32_t status;
    } cases[] = {
        {"real reference only polls", "", 4, true, 0, 1, 7, 200},
        {"200 at once is not polled", "send 200\n", 4, false, 1, 0, 0, 200},
        // Bit 1: one poll per run without waiting; the automatic second run polls once more.
        {"102 with bit 1 is polled once a run", "send 102\nsequence 302\n", 5, false, 1, 2, 2, 302},
        {"101 three times, then polling", "send 101\nsend 101\nsend 101\n", 4, false, 3, 1, 7, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.script);
        std::string reference;
        // The reference has to be one the peer itself gave out, so a separate sender posts a
        // document first and its NrRef is reused.
        if (c.knownReference) {
            TSendDataEDeklaracje sender;
            sender.SetGatewayTest(true);
            sender.SetSignatureType(stPIT_EDEK);
            ASSERT_TRUE(sender.SendDataWithoutCert(test::AuthorizedDeclaration()));
            reference = sender.NrRef();
        }
        TXMLData& data = AddSigned("Dokument", reference);
        // The baselines are read after that preparatory send. The reference-only case can
        // therefore expect 0 sends, although it has just made one of its own.
        const int sendsBefore = Count("sendUnsignDocument");
        const int pollsBefore = Count("requestUPO");
        EXPECT_TRUE(Run(c.param, [&](auto& form) { PressSend(form); }));
        EXPECT_EQ(Count("sendUnsignDocument") - sendsBefore, c.sends);
        EXPECT_GE(Count("requestUPO") - pollsBefore, c.minPolls);
        EXPECT_LE(Count("requestUPO") - pollsBefore, c.maxPolls);
        EXPECT_EQ(data.FStatus, c.status);
        EXPECT_FALSE(data.FRefId.empty());
        // The receipt text is expected only where polling brought the 200. A 200 given at once has
        // maxPolls 0, and the 302 case ends without acceptance.
        if (c.status == 200 && c.maxPolls > 0) {
            EXPECT_NE(data.FUPO.find("Potwierdzenie"), std::string::npos);
        }
        // Without this the next case would run with the earlier document still in the list.
        list.Clear();
    }
}

// Twenty documents exceed the limit by five, so those must wait for a free place. The exact 15
// demands both that the limit is reached and that it is not passed.
TEST_F(OutboxPeerTest, TwentyDocumentsRunAtMostFifteenAtOnce) {
    // The late answers keep the posts overlapping; with quick ones a worker could end before the
    // fifteenth had started.
    Start("delay 150\n");
    for (int i = 0; i < 20; ++i) AddSigned("Dokument " + std::to_string(i + 1));
    EXPECT_TRUE(Run(5, [&](auto& form) { PressSend(form); }));
    EXPECT_EQ(max_threads, 15);
    EXPECT_EQ(Count("sendUnsignDocument"), 20);
    // One poll in each of the two runs: 302, then 200.
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Items(i)->FStatus, 200) << i;
}

// One at a time, the first run posts every document without polling; the automatic second run
// polls the ones still open.
TEST_F(OutboxPeerTest, OneAtATimePostsFirstAndPollsInTheNextRun) {
    // In this mode the form allows a single send thread, which the run checks before pressing
    // send.
    SetEngineMode(em_synapse);
    Start("sequence 200\n");
    for (int i = 0; i < 3; ++i) AddSigned();
    EXPECT_TRUE(Run(4, [&](auto& form) {
        EXPECT_EQ(form.MaxSendThreads(), 1);
        PressSend(form);
    }));
    EXPECT_EQ(max_threads, 1);
    EXPECT_EQ(Count("sendUnsignDocument"), 3);
    EXPECT_EQ(Count("requestUPO"), 3);
    const std::string log = test::ReadFile(peer->Dir() / "requests.log");
    // The last post must stand before the first poll in the log. A log without polls would also
    // pass this comparison, since find then gives npos, so the count of 3 above is needed too.
    EXPECT_LT(log.rfind("sendUnsignDocument"), log.find("requestUPO")) << log;
}

// Two workers losing their answer give one box with that text; Cancel breaks off, and neither
// document is posted again.
TEST_F(OutboxPeerTest, SameErrorOfTwoWorkersGivesOneBoxAndCancelBreaksOff) {
    // One empty answer for each of the two documents, so both workers fail in the same way.
    Start("send empty\nsend empty\n");
    AddSigned("A");
    AddSigned("B");
    backend.AnswerBox("UWAGA!", "Nie można nawiązać połączenia z serwerem",
                      platform::ui::MsgResult::Cancel);
    EXPECT_FALSE(Run(4, [&](TPocztaEDeklaracje_Form& form) {
        PressSend(form);
        // Both workers end before the error timer may fire: no time passes meanwhile.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Messages are pumped by hand until both threads are gone. Thirty seconds of real time
        // bound the wait, so a stuck worker fails the check below instead of hanging the test.
        while (form.SendThreadCount() != 0 && std::chrono::steady_clock::now() < end) {
            backend.ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(form.SendThreadCount(), 0);
    }));
    int boxes = 0;
    // rfind with position 0 matches only at the start of a line, so text quoted further inside a
    // transcript line is not counted as a box.
    for (const std::string& line : backend.Transcript())
        if (line.rfind("box \"UWAGA!\"", 0) == 0) ++boxes;
    EXPECT_EQ(boxes, 1);
    // One post for each document and no repeat: a document whose answer was lost may already have
    // reached the service.
    EXPECT_EQ(Count("sendUnsignDocument"), 2);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(list.Items(i)->FSentWithoutReply) << i;
}

TEST_F(OutboxPeerTest, ClosingDuringARunWaitsForTheWorkersThenClosesByItself) {
    // The peer answers after 400 ms and Close comes after about 150 ms, which leaves roughly 250
    // ms in which the worker is still posting.
    Start("delay 400\n");
    AddSigned();
    backend.AnswerBox("UWAGA!", "Czy przerwać wysyłanie?", platform::ui::MsgResult::Yes);
    bool openWhileRunning = false;
    Run(4, [&](TPocztaEDeklaracje_Form& form) {
        PressSend(form);
        // The worker is inside its post (the peer answers late).
        const auto posting = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        Serve(form, [&] { return std::chrono::steady_clock::now() > posting; });
        form.Close();
        // Close has returned, yet the window stays open because its worker is still alive. Nothing
        // calls Close again, so Run can return only when the form ends by itself.
        EXPECT_FALSE(form.ModalDone());
        // Taken at this moment because it soon changes: the sending flag is already off while the
        // one thread still runs.
        openWhileRunning = form.SendThreadCount() == 1 && !form.IsSend();
    });
    EXPECT_TRUE(openWhileRunning);
    EXPECT_TRUE(backend.TranscriptHas("Czy przerwać wysyłanie?"));
}

int Callbacks = 0;
void CountCallback(const char* temp, const char* ref) {
    // Calls without a temporary reference or with an empty real one are not counted.
    if (temp && ref && *ref) ++Callbacks;
}

TEST_F(OutboxPeerTest, GridShowsStatesStatusesAndTheirColours) {
    SetEngineMode(em_synapse);
    // Documents go one at a time, so the answers fall to A, B and C in order. C gets 300 for its
    // post and 300 again when polled, and so stays open.
    Start("send 200\nsend 401\nsend 300\nsequence 300\n");
    for (const char* title : {"A", "B", "C"}) AddSigned(title);
    Callbacks = 0;
    TPocztaEDeklaracje_Form* shown = nullptr;
    struct Row {
        const char* state;
        const char* status;
        platform::ui::Color colour;
        bool bold;
    };
    const Row expected[] = {{"przyjęte", "200", platform::ui::kClGreen, true},
                            {"odrzucone", "401", platform::ui::kClRed, true},
                            {"odbieranie", "300", platform::ui::kClWindowText, false}};
    // The handler must be registered before ShowPocztaEDeklaracje opens the window; it runs while
    // the window is modal.
    backend.OnModal("TPocztaEDeklaracje_Form", [&](platform::ui::Window& w) {
        auto& form = static_cast<TPocztaEDeklaracje_Form&>(w);
        shown = &form;
        PressSend(form);
        ASSERT_TRUE(Serve(form));
        auto& grid = form.Get<platform::ui::StringGrid>("sg_Send");
        // One heading row and three documents; the row number less one therefore indexes the
        // expected table.
        ASSERT_EQ(grid.RowCount(), 4);
        EXPECT_EQ(grid.Cell(0, 0), "dane");
        for (int row = 1; row <= 3; ++row) {
            const Row& r = expected[row - 1];
            EXPECT_EQ(grid.Cell(1, row), r.state) << row;
            EXPECT_EQ(grid.Cell(3, row), r.status) << row;
            const platform::ui::CellStyle style = grid.CellStyleAt(3, row);
            EXPECT_EQ(style.font_color, r.colour) << row;
            EXPECT_EQ(style.bold, r.bold) << row;
        }
    });
    EXPECT_TRUE(ShowPocztaEDeklaracje(0, list, true, 5, &CountCallback));
    // Proves that the handler ran at all, as its checks would otherwise be skipped unnoticed.
    EXPECT_NE(shown, nullptr);
    EXPECT_GE(Callbacks, 3);
}

}  // namespace
}  // namespace qo::edeklaracje
