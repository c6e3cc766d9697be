#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace qo::platform::ui {

// Runs work on the window thread. Workers hand jobs over with Invoke and wait until the window
// thread has run them; every wait on the window thread keeps serving the queue. Timers are driven
// by the time source (milliseconds), so a virtual clock makes them deterministic.
class Dispatcher {
public:
    using TimeSource = std::function<std::int64_t()>;

    explicit Dispatcher(TimeSource now_ms);

    void SetTimeSource(TimeSource now_ms);
    std::int64_t Now() const;

    // The calling thread becomes the window thread.
    void AttachToCurrentThread();
    bool OnWindowThread() const;

    // Queues a job for the window thread and returns at once.
    void Post(std::function<void()> job);
    // Runs a job on the window thread and waits for it; on the window thread it runs at once.
    // An exception thrown by the job reaches the caller.
    void Invoke(std::function<void()> job);
    template <class F>
    auto Call(F&& f) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            Invoke(std::forward<F>(f));
        } else {
            std::optional<R> result;
            Invoke([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

    // Runs the queued jobs and the timers that are due. Returns how many ran.
    int ProcessMessages();
    // Serves the queue and the timers until `done` holds or `timeout_ms` of real time have passed
    // (a negative timeout waits for ever). Returns whether `done` held.
    bool WaitUntil(const std::function<bool()>& done, std::int64_t timeout_ms = -1);

    // Timers: a tick runs on the window thread every interval while the timer is started.
    int AddTimer(std::function<void()> tick);
    void RemoveTimer(int id);
    // (Re)starts the interval from now.
    void StartTimer(int id, std::int64_t interval_ms);
    void StopTimer(int id);
    bool TimerRunning(int id) const;
    std::optional<std::int64_t> NextTimerDue() const;

    // Wakes a waiting window thread (after the time source moved).
    void Wake();

private:
    struct TimerSlot {
        std::function<void()> tick;
        std::int64_t interval = 0;
        std::optional<std::int64_t> due;
    };

    bool RunOneJob();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    TimeSource now_;
    std::thread::id window_thread_;
    std::map<int, TimerSlot> timers_;
    int next_timer_id_ = 1;
};

}  // namespace qo::platform::ui
