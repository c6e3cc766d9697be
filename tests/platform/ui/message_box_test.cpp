#include "platform/ui/message_box.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/headless.h"

namespace qo::platform::ui {
namespace {

TEST(MessageBoxRequest, ReadsSystemFlags) {
    struct Case {
        const char* name;
        unsigned flags;
        MsgButtons buttons;
        MsgIcon icon;
        MsgResult default_result;
    };
    const Case cases[] = {
        {"plain", kMbOk, MsgButtons::OK, MsgIcon::None, MsgResult::OK},
        {"question with No default", kMbYesNoCancel | kMbIconQuestion | kMbDefButton2,
         MsgButtons::YesNoCancel, MsgIcon::Question, MsgResult::No},
        {"error", kMbOk | kMbIconError, MsgButtons::OK, MsgIcon::Error, MsgResult::OK},
        {"default past the last button", kMbYesNo | kMbDefButton3, MsgButtons::YesNo, MsgIcon::None,
         MsgResult::Yes},
        {"retry", kMbRetryCancel | kMbIconWarning | kMbDefButton2, MsgButtons::RetryCancel,
         MsgIcon::Warning, MsgResult::Cancel},
    };
    for (const Case& c : cases) {
        const auto r = MessageBoxRequest::FromFlags("t", "c", c.flags);
        EXPECT_EQ(r.buttons, c.buttons) << c.name;
        EXPECT_EQ(r.icon, c.icon) << c.name;
        EXPECT_EQ(r.DefaultResult(), c.default_result) << c.name;
    }
}

// Records on which thread the boxes are shown.
class ThreadRecordingBackend : public HeadlessBackend {
public:
    MsgResult ShowMessageBox(const MessageBoxRequest& request) override {
        shown_on.push_back(std::this_thread::get_id());
        return HeadlessBackend::ShowMessageBox(request);
    }
    std::vector<std::thread::id> shown_on;
};

TEST(MessageBox, FromWorkerThreadRunsOnWindowThread) {
    ThreadRecordingBackend ui;
    ui.AnswerBox("UWAGA!", "przerwać", MsgResult::Yes);
    std::atomic<bool> done = false;
    MsgResult result = MsgResult::None;
    std::thread worker([&] {
        result = MessageBox("Czy przerwać wysyłanie?", "UWAGA!", kMbYesNo | kMbIconQuestion);
        done = true;
    });
    EXPECT_TRUE(App().Dispatch().WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(result, MsgResult::Yes);
    ASSERT_EQ(ui.shown_on.size(), 1u);
    EXPECT_EQ(ui.shown_on[0], std::this_thread::get_id());
    EXPECT_TRUE(ui.TranscriptHas("box \"UWAGA!\" \"Czy przerwać wysyłanie?\" -> Yes"));
}

TEST(MessageBox, UnansweredBoxFailsWithItsText) {
    HeadlessBackend ui;
    std::vector<std::string> reported;
    ui.SetFailureReporter([&](const std::string& m) { reported.push_back(m); });
    ui.AnswerBox("Inny", "", MsgResult::OK);  // another caption does not match
    std::atomic<bool> done = false;
    MsgResult result = MsgResult::None;
    std::thread worker([&] {
        result = MessageBox("Błąd połączenia z serwerem", "Informacja", kMbOkCancel);
        done = true;
    });
    EXPECT_TRUE(App().Dispatch().WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(result, MsgResult::Cancel);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "unexpected message box \"Informacja\": Błąd połączenia z serwerem");
}

TEST(MessageBox, DefaultReporterThrowsToTheCaller) {
    HeadlessBackend ui;
    try {
        MessageBox("Nie znaleziono tekstu abc!", "Informacja", kMbOk | kMbIconInformation);
        FAIL() << "no failure";
    } catch (const HeadlessBackend::UnexpectedDialog& e) {
        EXPECT_STREQ(e.what(), "unexpected message box \"Informacja\": Nie znaleziono tekstu abc!");
    }
}

TEST(MessageBox, AnswerWithoutSuchButtonFails) {
    HeadlessBackend ui;
    std::vector<std::string> reported;
    ui.SetFailureReporter([&](const std::string& m) { reported.push_back(m); });
    ui.AnswerBox("", "tekst", MsgResult::Yes);
    EXPECT_EQ(MessageBox("tekst", "c", kMbOkCancel | kMbDefButton2), MsgResult::Cancel);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "message box \"c\" has no button Yes");
}

}  // namespace
}  // namespace qo::platform::ui
