#include "platform/clock.h"

#include <thread>

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

TEST(Clock, VirtualClockMovesOnlyWhenTold) {
    VirtualClock clock(EncodeDate(2020, 3, 15), 1000);
    EXPECT_EQ(clock.Now(), EncodeDate(2020, 3, 15));
    clock.Sleep(90 * 60 * 1000);
    EXPECT_EQ(clock.MonotonicMs(), 1000 + 90 * 60 * 1000);
    EXPECT_EQ(FormatDateTime("hh:nn", clock.Now()), "01:30");
    clock.SetNow(EncodeDate(2021, 1, 1));
    EXPECT_EQ(clock.MonotonicMs(), 1000 + 90 * 60 * 1000);
    clock.Advance(-5);  // time never goes back
    EXPECT_EQ(clock.MonotonicMs(), 1000 + 90 * 60 * 1000);

    std::thread sleeper([&] { clock.Sleep(250); });
    sleeper.join();
    EXPECT_EQ(clock.MonotonicMs(), 1000 + 90 * 60 * 1000 + 250);
}

TEST(Clock, ScopedClockInstallsAndRestores) {
    Clock* const before = &GetClock();
    {
        VirtualClock clock(EncodeDate(2020, 3, 15) + 0.5);
        ScopedClock installed(clock);
        EXPECT_EQ(&GetClock(), &clock);
        EXPECT_EQ(Now(), EncodeDate(2020, 3, 15) + 0.5);
        EXPECT_EQ(Date(), EncodeDate(2020, 3, 15));
        EXPECT_EQ(Time(), 0.5);
        Sleep(1000);
        EXPECT_EQ(MonotonicMs(), 1000);
    }
    EXPECT_EQ(&GetClock(), before);
}

TEST(Clock, SystemClockIsCurrent) {
    SystemClock clock;
    const TDateTime now = clock.Now();
    EXPECT_GT(now, EncodeDate(2024, 1, 1));
    EXPECT_LT(now, EncodeDate(2100, 1, 1));
    const std::int64_t start = clock.MonotonicMs();
    clock.Sleep(5);
    EXPECT_GE(clock.MonotonicMs() - start, 5);
}

}  // namespace
}  // namespace qo::platform
