#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace qo::platform {
namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr double kUnixDateDelta = 25569.0;

std::atomic<Clock*> g_installed{nullptr};

SystemClock& TheSystemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace

TDateTime SystemClock::Now() const {
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double localMs = (static_cast<double>(seconds) + local.tm_gmtoff) * 1000.0 + ms % 1000;
    return kUnixDateDelta + localMs / kMSecsPerDay;
}

std::int64_t SystemClock::MonotonicMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SystemClock::Sleep(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

VirtualClock::VirtualClock(TDateTime start, std::int64_t startMs) : now_(start), ms_(startMs) {}

TDateTime VirtualClock::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::int64_t VirtualClock::MonotonicMs() const {
    std::lock_guard lock(mutex_);
    return ms_;
}

void VirtualClock::Sleep(std::int64_t ms) {
    Advance(ms);
    // Lets other threads see the moved time, as a real sleep would.
    std::this_thread::yield();
}

void VirtualClock::Advance(std::int64_t ms) {
    if (ms <= 0) return;
    std::lock_guard lock(mutex_);
    ms_ += ms;
    now_ += static_cast<double>(ms) / kMSecsPerDay;
}

void VirtualClock::SetNow(TDateTime now) {
    std::lock_guard lock(mutex_);
    now_ = now;
}

Clock& GetClock() {
    Clock* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : TheSystemClock();
}

Clock* SetClock(Clock* clock) { return g_installed.exchange(clock, std::memory_order_acq_rel); }

ScopedClock::ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}

ScopedClock::~ScopedClock() { SetClock(previous_); }

TDateTime Now() { return GetClock().Now(); }

TDateTime Date() { return DateOf(GetClock().Now()); }

TDateTime Time() { return TimeOf(GetClock().Now()); }

std::int64_t MonotonicMs() { return GetClock().MonotonicMs(); }

void Sleep(std::int64_t ms) { GetClock().Sleep(ms); }

}  // namespace qo::platform
