#pragma once

// The desktop shots' fixture: one GTK toolkit for the run, scripted handlers for the modal
// showings, and each shot checked for controls whose text does not fit.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/message_boxes.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/gtk/gtk_toolkit.h"
#include "platform/ui/toolkit_backend.h"

namespace qo::test {

namespace ui = platform::ui;

// One toolkit for the run: a toolkit is initialised once per process.
inline ui::ToolkitBackend* Backend() {
    static std::unique_ptr<ui::ToolkitBackend> backend = [] {
        std::unique_ptr<ui::Toolkit> toolkit = ui::gtk::CreateGtkToolkit();
        return toolkit ? std::make_unique<ui::ToolkitBackend>(std::move(toolkit)) : nullptr;
    }();
    return backend.get();
}

class DesktopTest : public ::testing::Test {
protected:
    using Handler = std::function<void(ui::Window&)>;

    void SetUp() override {
        backend = Backend();
        if (!backend) GTEST_SKIP() << "no display: the desktop screenshots are skipped";
        std::filesystem::create_directories(QO_SCREENSHOT_DIR);
        backend->on_modal_ready = [this](ui::Window& w) { Ready(w); };
    }
    void TearDown() override {
        if (backend) backend->on_modal_ready = nullptr;
    }

    // The next modal showing of that class is saved as NAME.png, then handled.
    void OnModal(std::string class_name, std::string shot, Handler handler) {
        scripts[std::move(class_name)].push_back({std::move(shot), std::move(handler)});
    }
    // A message box answered with the button of that name ("OK", "Yes", "No", ...).
    void AnswerBox(std::string shot, std::string button) {
        OnModal("TMessageForm", std::move(shot),
                [button](ui::Window& w) { w.Get<ui::Button>(button).Click(); });
    }

    void Ready(ui::Window& w) {
        auto it = scripts.find(w.ClassName());
        if (it == scripts.end() || it->second.empty()) {
            ADD_FAILURE() << "unexpected window " << w.ClassName() << " \"" << w.caption << "\"";
            w.SetModalResult(ui::ModalResult::Cancel);
            return;
        }
        const Script script = it->second.front();
        it->second.erase(it->second.begin());
        Shot(w, script.shot);
        script.handler(w);
    }

    // Saves the window as NAME.png once it has settled.
    void Shot(ui::Window& w, const std::string& shot) {
        // What the handler changed has to reach the widgets and be drawn first.
        int turns = 0;
        Pump([&] {
            return ++turns > 50 && backend->GetToolkit().Settled(backend->ToolkitWindowOf(w));
        });
        const std::string path = std::string(QO_SCREENSHOT_DIR) + "/" + shot + ".png";
        EXPECT_TRUE(backend->SaveScreenshot(w, path)) << shot;
        std::error_code ec;
        EXPECT_GT(std::filesystem::file_size(path, ec), 2000u) << shot;
        EXPECT_EQ(backend->ClippedControls(w), std::vector<std::string>{}) << shot;
        shots.push_back(shot);
        // A window bigger than the screen is not usable, whatever its controls show.
        unsigned char head[24] = {};
        std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head), sizeof head);
        const auto number = [&](int at) {
            return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
        };
        const std::vector<ui::Rect> screens = backend->MonitorWorkAreas();
        ASSERT_FALSE(screens.empty());
        EXPECT_LE(number(16), screens[0].Width()) << shot;   // the image's width and height
        EXPECT_LE(number(20), screens[0].Height()) << shot;  // from its header
    }

    // Runs the toolkit's loop, the dispatcher's queue and timers until Done holds.
    bool Pump(const std::function<bool()>& Done, int real_seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(real_seconds);
        while (!Done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            backend->GetToolkit().Iterate(5);
            ui::App().ProcessMessages();
            backend->Sync();
        }
        return true;
    }

    struct Script {
        std::string shot;
        Handler handler;
    };
    ui::ToolkitBackend* backend = nullptr;
    std::map<std::string, std::vector<Script>> scripts;
    std::vector<std::string> shots;
};

}  // namespace qo::test
