// Scripted keys reach the PC at the first moment of their emulated millisecond, in order,
// and Leave ends the session there: every host types them through one KeyFeed.
#include "frontend/key_feed.h"

#include <gtest/gtest.h>

#include "frontend/machine_start.h"

namespace trelloquin {
namespace {

class IdleHost final : public PcHost {
 public:
  EmuTime on_time(EmuTime now) override { return now + 1; }
  void on_stdout(std::string_view) override {}
  void on_speaker(EmuTime, bool, std::uint32_t) override {}
};

TEST(KeyFeed, TypesEachKeyAtItsMillisecondAndLeavesAtLeave) {
  struct Step {
    std::uint64_t ms;
    bool just_before;  // the last moment of the millisecond before
    int waiting;  // keys in the PC's buffer afterwards
    bool leaves;
  };
  struct Case {
    const char* script;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"100 a\n100 b\n250 c\n", {{100, true, 0, false}, {100, false, 2, false}, {249, false, 2, false}, {250, false, 3, false}}},
      // a Leave stops the typing there; the keys after it wait for the next call
      {"100 a\n200 Leave\n200 b\n300 c\n", {{200, false, 1, true}, {200, false, 2, false}, {300, false, 3, false}}},
      {"0 Leave\n", {{0, false, 0, true}, {5000, false, 0, false}}},
      // a host called late types everything due by then, in order
      {"10 x\n20 Leave\n30 y\n", {{40, false, 1, true}, {40, false, 2, false}}},
  };
  IdleHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<ScriptedKey> keys;
    std::string error;
    ASSERT_TRUE(parse_key_script(c.script, keys, &error)) << error;
    power_on(MachineStart{}, host, ".");
    KeyFeed feed(keys);
    EXPECT_EQ(feed.next_due(), pc_time_at_ms(keys.front().ms));
    for (const Step& step : c.steps) {
      EmuTime now = pc_time_at_ms(step.ms) - (step.just_before ? 1 : 0);
      bool left = false;
      try {
        feed.type_due(now);
      } catch (const PlayerLeaves&) {
        left = true;
      }
      EXPECT_EQ(left, step.leaves) << step.ms;
      EXPECT_EQ(pc_keys_waiting(), step.waiting) << step.ms;
    }
    EXPECT_TRUE(feed.done());
    EXPECT_EQ(feed.next_due(), KeyFeed::kNever);
  }
  pc_detach_host();
}

}  // namespace
}  // namespace trelloquin
