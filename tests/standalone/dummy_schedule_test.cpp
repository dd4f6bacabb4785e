// The dummy clock's due times: the pieces of a long period at the times of their first samples,
// periods one after the other, and a clock that falls too far behind counting again from then.
#include "standalone/backends/dummy_schedule.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = DummySchedule::Clock;

TEST(DummySchedule, PiecesAreDueAtTheTimesOfTheirFirstSamples) {
    struct Case {
        std::uint64_t done;
        float sample_rate;
        std::chrono::nanoseconds due;
    };
    const Case cases[] = {
        {0, 48000.0f, 0ns},
        {8192, 48000.0f, 170'666'667ns},
        {16384, 48000.0f, 341'333'333ns},
        {8192, 768000.0f, 10'666'667ns},
        // The longest period's last piece at the lowest rate: about three years in.
        {4294959104u, 44.5f, std::chrono::nanoseconds(96'515'934'921'348'320)},
    };
    const Clock::time_point start{1000s};
    for (const auto& c : cases) {
        const DummySchedule schedule(start, 1s, c.sample_rate, 10ms);
        EXPECT_EQ(schedule.piece_due(c.done) - start, c.due) << c.done << " at " << c.sample_rate;
    }
}

TEST(DummySchedule, PeriodsFollowEachOtherAndAFarLateClockCountsFromNow) {
    const Clock::time_point start{1000s};
    DummySchedule schedule(start, 400ms, 48000.0f, 20ms);
    EXPECT_EQ(schedule.period_end(), start + 400ms);
    schedule.next_period();
    EXPECT_EQ(schedule.piece_due(0), start + 400ms);
    EXPECT_EQ(schedule.piece_due(4800), start + 500ms);

    const auto due = schedule.piece_due(4800);
    EXPECT_FALSE(schedule.passed(due, due - 1ns));
    // Late within the limit: the pieces run back to back until the clock has caught up.
    EXPECT_TRUE(schedule.passed(due, due + 20ms));
    EXPECT_EQ(schedule.piece_due(4800), due);
    // Further behind (a stall): the late piece is due now and the rest follow from it.
    EXPECT_TRUE(schedule.passed(due, due + 3s));
    EXPECT_EQ(schedule.piece_due(4800), due + 3s);
    EXPECT_EQ(schedule.piece_due(9600), due + 3s + 100ms);
    EXPECT_EQ(schedule.period_end(), start + 800ms + 3s);
}

}  // namespace
