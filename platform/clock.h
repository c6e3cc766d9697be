#pragma once

#include <cstdint>
#include <mutex>

#include "platform/date_time.h"

namespace qo::platform {

// The one source of time for timestamps, sleeps and timeouts.
class Clock {
public:
    virtual ~Clock() = default;
    // Local wall-clock time.
    virtual TDateTime Now() const = 0;
    // Milliseconds from an arbitrary start, never going back.
    virtual std::int64_t MonotonicMs() const = 0;
    virtual void Sleep(std::int64_t ms) = 0;
};

class SystemClock final : public Clock {
public:
    TDateTime Now() const override;
    std::int64_t MonotonicMs() const override;
    void Sleep(std::int64_t ms) override;
};

// A clock for tests: time moves only by Advance, SetNow and Sleep (which
// advances instead of waiting). Safe to use from several threads.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(TDateTime start = 0.0, std::int64_t startMs = 0);

    TDateTime Now() const override;
    std::int64_t MonotonicMs() const override;
    void Sleep(std::int64_t ms) override;

    void Advance(std::int64_t ms);
    // Moves the wall clock only; the monotonic counter is unchanged.
    void SetNow(TDateTime now);

private:
    mutable std::mutex mutex_;
    TDateTime now_;
    std::int64_t ms_;
};

// The library-wide clock: the system clock unless a test installed another.
Clock& GetClock();
// Installs `clock` (borrowed; nullptr restores the system clock) and
// returns the one installed before (nullptr for the system clock).
Clock* SetClock(Clock* clock);

// Installs a clock for the lifetime of the object and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

// Shorthands over GetClock().
TDateTime Now();
TDateTime Date();
TDateTime Time();
std::int64_t MonotonicMs();
void Sleep(std::int64_t ms);

}  // namespace qo::platform
