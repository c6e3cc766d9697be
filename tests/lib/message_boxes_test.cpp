#include "lib/message_boxes.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/headless.h"
#include "platform/ui/window.h"

namespace qo::lib {
namespace {

namespace ui = platform::ui;

class OwnerRecordingBackend : public ui::HeadlessBackend {
public:
    ui::MsgResult ShowMessageBox(const ui::MessageBoxRequest& r) override {
        owners.push_back(r.owner);
        icons.push_back(r.icon);
        return HeadlessBackend::ShowMessageBox(r);
    }
    std::vector<const ui::Window*> owners;
    std::vector<ui::MsgIcon> icons;
};

TEST(MessageBoxes, OwnersAndIconsFromAWorker) {
    OwnerRecordingBackend backend;
    ui::Window active("TActive");
    active.Show();
    backend.AnswerBox("UWAGA!", "Proszę o wpisanie", ui::MsgResult::OK);
    backend.AnswerBox("Błąd", "Brak pliku", ui::MsgResult::OK);
    std::atomic<bool> done = false;
    std::thread worker([&] {
        AppMessageBox("Proszę o wpisanie daty urodzenia podatnika", "UWAGA!",
                      ui::kMbOk | ui::kMbIconError);
        ShowErrorBox("Brak pliku", "Błąd");
        done = true;
    });
    EXPECT_TRUE(ui::App().Dispatch().WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    ASSERT_EQ(backend.owners.size(), 2u);
    EXPECT_EQ(backend.owners[0], &active);
    EXPECT_EQ(backend.owners[1], nullptr);
    EXPECT_EQ(backend.icons[1], ui::MsgIcon::Error);
}

}  // namespace
}  // namespace qo::lib
