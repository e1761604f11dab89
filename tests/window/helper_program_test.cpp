// The window's helper programs (the video maker) run beside the game without holding it up:
// in the idle scheduling class where the system has one, their stderr caught, their exit
// status given back.
#include "frontend/helper_program.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace trelloquin {
namespace {

#ifdef SCHED_IDLE
TEST(HelperProgram, RunsInTheIdleClassWithItsStderrCaught) {
  // the scheduling policy is field 41 of the shell's /proc/PID/stat; the game sets it just
  // after the start, so the shell looks until it has changed (for 5 s at most)
  HelperOutcome outcome = run_helper_program(
      "/bin/sh",
      {"-c",
       "for i in $(seq 50); do p=$(cut -d' ' -f41 /proc/$$/stat); [ \"$p\" = 0 ] || break; sleep 0.1; done; "
       "echo policy $p >&2; exit 3"},
      10);
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.err, "policy " + std::to_string(SCHED_IDLE) + "\n");
}
#endif

TEST(HelperProgram, AProgramThatCannotStartSaysWhy) {
  HelperOutcome outcome = run_helper_program("/nonexistent/trelloquin-video", {}, 10);
  EXPECT_EQ(outcome.status, -1);
  EXPECT_FALSE(outcome.err.empty());
}

}  // namespace
}  // namespace trelloquin
