// The pad's buttons give the same keys in every host.
#include <gtest/gtest.h>

#include <string>

#include "frontend/key_script.h"
#include "frontend/pad.h"

namespace trelloquin {
namespace {

TEST(Pad, StandardButtonsGiveTheBoxesFromLeftToRightStartAndBack) {
  struct Case {
    int index;
    const char* key;  // its key script name, "" for a button the game leaves alone
  };
  const Case cases[] = {
      {4, "1"}, {2, "2"}, {0, "3"}, {1, "4"}, {5, "5"}, {9, "Space"}, {8, "Esc"},
      {3, ""},  // North
      {6, ""},  {7, ""},   // the triggers
      {10, ""}, {11, ""},  // the sticks' clicks
      {12, ""}, {15, ""},  // the d-pad
      {16, ""},            // Home
      {-1, ""}, {17, ""},  // beyond the standard layout
  };
  for (const Case& c : cases) {
    std::optional<PadButton> button = standard_pad_button(c.index);
    std::string got = button ? key_name(ScriptedKey{0, pad_key(*button)}) : "";
    EXPECT_EQ(got, c.key) << "standard button " << c.index;
  }
}

}  // namespace
}  // namespace trelloquin
