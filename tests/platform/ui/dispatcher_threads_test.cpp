#include "platform/ui/dispatcher.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/headless.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
namespace {

TEST(Dispatcher, WorkerWaitsForWindowThreadAndGetsItsException) {
    HeadlessBackend ui;
    std::atomic<int> stage = 0;
    std::thread::id ran_on;
    std::string error;
    std::thread worker([&] {
        const int value = App().Dispatch().Call([&] {
            ran_on = std::this_thread::get_id();
            return 42;
        });
        stage = value;
        try {
            App().Dispatch().Invoke([] { throw std::runtime_error("no window"); });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        stage = -1;
    });
    EXPECT_TRUE(App().Dispatch().WaitUntil([&] { return stage.load() == -1; }, 5000));
    worker.join();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(error, "no window");
}

TEST(Dispatcher, OnWindowThreadInvokeRunsAtOnce) {
    HeadlessBackend ui;
    int runs = 0;
    App().Dispatch().Invoke([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    App().Dispatch().Post([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    ui.ProcessMessages();
    EXPECT_EQ(runs, 2);
}

TEST(Dispatcher, WaitEndsAfterRealTimeoutUnderVirtualClock) {
    HeadlessBackend ui;
    EXPECT_FALSE(App().Dispatch().WaitUntil([] { return false; }, 20));
}

TEST(Timer, RunsOnVirtualClock) {
    struct Case {
        const char* name;
        // Steps: positive advances the clock, 0 restarts the timer, -1 disables it.
        std::vector<int> steps;
        int ticks;
    };
    const Case cases[] = {
        {"one interval", {10}, 1},
        {"just before", {9}, 0},
        {"several intervals one by one", {10, 10, 10}, 3},
        {"a long wait ticks per interval", {35}, 3},
        {"restart postpones the tick", {9, 0, 9}, 0},
        {"restart then the full interval", {9, 0, 10}, 1},
        {"disabled", {5, -1, 20}, 0},
    };
    for (const Case& c : cases) {
        HeadlessBackend ui;
        Window window("TTest");
        auto& timer = window.Add<Timer>("Timer1", nullptr, 10);
        int ticks = 0;
        timer.on_timer = [&](Timer&) { ++ticks; };
        timer.SetEnabled(true);
        for (int step : c.steps) {
            if (step > 0) ui.Advance(step);
            if (step == 0) {
                timer.SetEnabled(false);
                timer.SetEnabled(true);
            }
            if (step == -1) timer.SetEnabled(false);
        }
        EXPECT_EQ(ticks, c.ticks) << c.name;
    }
}

TEST(Timer, OneShotTimerThatStopsItself) {
    HeadlessBackend ui;
    Window window("TTest");
    auto& timer = window.Add<Timer>("MenuTimer", nullptr, 1);
    int ticks = 0;
    timer.on_timer = [&](Timer& t) {
        t.SetEnabled(false);
        ++ticks;
    };
    timer.SetEnabled(true);
    ui.Advance(50);
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace qo::platform::ui
