// The pacing rule shared by the window and the page, on a clock the test moves by hand:
// a few milliseconds ahead is allowed, more is slept off, and a stall is dropped.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/pacer.h"

namespace trelloquin {
namespace {

using std::chrono::milliseconds;

constexpr std::uint64_t kCyclesPerSecond = 200000;  // the default machine: a cycle is 5 us
constexpr EmuTime kMs = kCyclesPerSecond / 1000;

// A clock that stands still unless the test or a sleep moves it.
struct FakeTime {
  Pacer::Clock::time_point now{std::chrono::seconds(1000)};
  std::vector<Pacer::Clock::duration> sleeps;  // how long each sleep lasted
  bool sleeps_end_early = false;  // a key arrived: the sleep returns at once

  Pacer::RealTime real() {
    return {[this] { return now; },
            [this](Pacer::Clock::time_point until) {
              sleeps.push_back(until - now);
              if (!sleeps_end_early) now = until;
            }};
  }
};

TEST(Pacer, SleepsOnlyWhenMoreThanTheLeadAhead) {
  FakeTime time;
  Pacer pacer(kCyclesPerSecond, milliseconds(5), time.real());
  pacer.pace(5 * kMs);  // exactly the lead ahead: carry on
  EXPECT_TRUE(time.sleeps.empty());
  pacer.pace(6 * kMs);  // further: sleep until it is due
  ASSERT_EQ(time.sleeps.size(), 1u);
  EXPECT_EQ(time.sleeps[0], milliseconds(6));
  EXPECT_EQ(pacer.due(6 * kMs), time.now);
  EXPECT_EQ(pacer.stalls_dropped(), 0u);
}

TEST(Pacer, WithoutALeadEveryMillisecondIsWaitedFor) {
  FakeTime time;
  Pacer pacer(kCyclesPerSecond, Pacer::Clock::duration{}, time.real());
  for (EmuTime ms = 1; ms <= 3; ++ms) pacer.pace(ms * kMs);
  EXPECT_EQ(time.sleeps, (std::vector<Pacer::Clock::duration>{milliseconds(1), milliseconds(1), milliseconds(1)}));
}

TEST(Pacer, ASleepThatEndsEarlyKeepsTheSchedule) {
  FakeTime time;
  time.sleeps_end_early = true;
  Pacer pacer(kCyclesPerSecond, milliseconds(5), time.real());
  pacer.pace(20 * kMs);
  pacer.pace(20 * kMs);  // still ahead: asked to sleep again for the whole time
  EXPECT_EQ(time.sleeps, (std::vector<Pacer::Clock::duration>{milliseconds(20), milliseconds(20)}));
}

TEST(Pacer, BehindWithinTheLimitRunsOnWithoutDropping) {
  FakeTime time;
  Pacer pacer(kCyclesPerSecond, milliseconds(5), time.real());
  time.now += milliseconds(100);  // exactly the most it may lag
  pacer.pace(0);
  EXPECT_EQ(pacer.stalls_dropped(), 0u);
  EXPECT_EQ(pacer.due(0) + milliseconds(100), time.now);  // still to be caught up
}

TEST(Pacer, AStallIsDroppedNotRacedAfter) {
  FakeTime time;
  Pacer pacer(kCyclesPerSecond, milliseconds(5), time.real());
  time.now += milliseconds(350);  // the host froze for a third of a second at emulated 10 ms
  pacer.pace(10 * kMs);
  EXPECT_EQ(pacer.stalls_dropped(), 1u);
  EXPECT_EQ(pacer.due(10 * kMs), time.now);  // emulated time carries on from real time
  pacer.pace(30 * kMs);  // and is paced from there
  ASSERT_EQ(time.sleeps.size(), 1u);
  EXPECT_EQ(time.sleeps[0], milliseconds(20));
}

TEST(Pacer, ResumingAfterAPauseIsNoStall) {
  FakeTime time;
  Pacer pacer(kCyclesPerSecond, milliseconds(5), time.real());
  time.now += std::chrono::seconds(30);  // hidden for half a minute at emulated 40 ms
  pacer.resume_at(40 * kMs);
  pacer.pace(40 * kMs);
  EXPECT_EQ(pacer.stalls_dropped(), 0u);
  EXPECT_EQ(pacer.due(40 * kMs), time.now);
}

}  // namespace
}  // namespace trelloquin
