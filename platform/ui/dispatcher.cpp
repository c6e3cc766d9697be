#include "platform/ui/dispatcher.h"

#include <chrono>
#include <utility>

namespace qo::platform::ui {

Dispatcher::Dispatcher(TimeSource now_ms)
    : now_(std::move(now_ms)), window_thread_(std::this_thread::get_id()) {}

void Dispatcher::SetTimeSource(TimeSource now_ms) {
    std::lock_guard lock(mutex_);
    now_ = std::move(now_ms);
}

std::int64_t Dispatcher::Now() const {
    TimeSource source;
    {
        std::lock_guard lock(mutex_);
        source = now_;
    }
    return source();
}

void Dispatcher::AttachToCurrentThread() {
    std::lock_guard lock(mutex_);
    window_thread_ = std::this_thread::get_id();
}

bool Dispatcher::OnWindowThread() const {
    std::lock_guard lock(mutex_);
    return window_thread_ == std::this_thread::get_id();
}

void Dispatcher::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void Dispatcher::Invoke(std::function<void()> job) {
    if (OnWindowThread()) {
        job();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    Post([job = std::move(job), done] {
        // The handler ends before the worker is woken, so the worker holds the only reference
        // to the exception when it rethrows it.
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            done->set_exception(std::move(error));
        else
            done->set_value();
    });
    finished.get();
}

bool Dispatcher::RunOneJob() {
    std::function<void()> job;
    {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    job();
    return true;
}

int Dispatcher::ProcessMessages() {
    int ran = 0;
    // Jobs posted while running are served in the same call; each timer fires at most once.
    while (RunOneJob()) ++ran;
    std::map<int, bool> fired;
    for (;;) {
        const std::int64_t now = Now();
        int next = 0;
        for (const auto& [id, slot] : timers_) {
            if (slot.due && *slot.due <= now && !fired[id] &&
                (next == 0 || *slot.due < *timers_.at(next).due))
                next = id;
        }
        if (next == 0) break;
        fired[next] = true;
        TimerSlot& slot = timers_.at(next);
        slot.due = now + slot.interval;
        std::function<void()> tick = slot.tick;
        tick();
        ++ran;
        while (RunOneJob()) ++ran;
    }
    return ran;
}

bool Dispatcher::WaitUntil(const std::function<bool()>& done, std::int64_t timeout_ms) {
    // Real time bounds the wait: a virtual clock does not move while a worker is awaited.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        ProcessMessages();
        if (done()) return true;
        if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !jobs_.empty(); });
    }
}

int Dispatcher::AddTimer(std::function<void()> tick) {
    const int id = next_timer_id_++;
    timers_[id].tick = std::move(tick);
    return id;
}

void Dispatcher::RemoveTimer(int id) { timers_.erase(id); }

void Dispatcher::StartTimer(int id, std::int64_t interval_ms) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second.interval = interval_ms > 0 ? interval_ms : 1;
    it->second.due = Now() + it->second.interval;
}

void Dispatcher::StopTimer(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second.due.reset();
}

bool Dispatcher::TimerRunning(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second.due.has_value();
}

std::optional<std::int64_t> Dispatcher::NextTimerDue() const {
    std::optional<std::int64_t> next;
    for (const auto& [id, slot] : timers_)
        if (slot.due && (!next || *slot.due < *next)) next = slot.due;
    return next;
}

void Dispatcher::Wake() { wake_.notify_all(); }

}  // namespace qo::platform::ui
