#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolkit_backend.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/fake_toolkit.h"

namespace qo::platform::ui {
namespace {

// A worker hands its job (and a message box) to the window thread while a modal window is open:
// the modal loop serves the queue between the person's actions, as the send threads need.
TEST(ToolkitBackendThreads, WorkersAreServedWhileAModalWindowIsOpen) {
    App().Dispatch().AttachToCurrentThread();
    auto owned = std::make_unique<FakeToolkit>();
    FakeToolkit* toolkit = owned.get();
    ToolkitBackend backend(std::move(owned));

    Window form("TForm1");
    form.caption = "Wysyłanie";
    Label& state = form.Add<Label>("l_Stan");
    Button& ok = form.Add<Button>("b_OK");
    ok.caption = "OK";
    ok.modal_result = ModalResult::OK;

    std::atomic<int> answer{0};
    std::thread worker;
    toolkit->steps.push_back([&](FakeToolkit&) {
        worker = std::thread([&] {
            App().Dispatch().Invoke([&] { state.caption = "Wysłano"; });
            answer = static_cast<int>(MessageBox("Dokument wysłany.", "Informacja", kMbOk));
        });
    });
    // The person waits until the box is up, answers it, then closes the window.
    std::function<void(FakeToolkit&)> wait_for_box = [&](FakeToolkit& t) {
        if (t.windows.rbegin()->second.title == "Informacja") {
            t.events->Clicked(t.Widget("OK"));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        t.steps.push_front(wait_for_box);
    };
    toolkit->steps.push_back(wait_for_box);
    std::function<void(FakeToolkit&)> close = [&](FakeToolkit& t) {
        if (answer == 0) {
            t.steps.push_front(close);
            return;
        }
        t.events->Clicked(t.Widget("OK", t.windows.begin()->first));
    };
    toolkit->steps.push_back(close);

    EXPECT_EQ(form.ShowModal(), ModalResult::OK);
    worker.join();
    EXPECT_EQ(state.caption, "Wysłano");
    EXPECT_EQ(answer, static_cast<int>(MsgResult::OK));
}

}  // namespace
}  // namespace qo::platform::ui
