// What keys and pad buttons mean in every host: one table.
#include "frontend/input_table.h"

#include <gtest/gtest.h>

namespace trelloquin {
namespace {

constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kNumLock{.num_lock = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kHeld{.repeat = true};

TEST(InputTable, KeysMeanTheSameInEveryHost) {
  struct Case {
    KeyId key;
    KeyModifiers modifiers;
    Action action;
    KeyStroke typed;
  };
  const Case cases[] = {
      // digits by position, the keypad's with Num Lock, whatever the modifiers
      {KeyId::kDigit0, kPlain, Action::kKey, {'0', 0}},
      {KeyId::kDigit9, kCtrl, Action::kKey, {'9', 0}},
      {KeyId::kPad3, kNumLock, Action::kKey, {'3', 0}},
      // the keypad without Num Lock: the navigation keys on it
      {KeyId::kPad8, kPlain, Action::kKey, {0, scan::kUp}},
      {KeyId::kPad7, kCtrl, Action::kKey, {0, scan::kCtrlHome}},
      {KeyId::kPadPeriod, kPlain, Action::kKey, {0, scan::kDel}},
      {KeyId::kPad5, kPlain, Action::kNone, {0, 0}},
      {KeyId::kPadPeriod, kNumLock, Action::kNone, {0, 0}},  // its character, by the layout
      // keys without a character
      {KeyId::kEnter, kCtrl, Action::kKey, {13, scan::kEnter}},
      {KeyId::kPadEnter, kPlain, Action::kKey, {13, scan::kEnter}},
      {KeyId::kEscape, kPlain, Action::kKey, {27, scan::kEsc}},
      {KeyId::kTab, kPlain, Action::kKey, {9, scan::kTab}},
      {KeyId::kBackspace, kHeld, Action::kKey, {8, scan::kBackspace}},
      {KeyId::kLeft, kCtrl, Action::kKey, {0, scan::kCtrlLeft}},
      {KeyId::kEnd, kPlain, Action::kKey, {0, scan::kEnd}},
      {KeyId::kInsert, kNumLock, Action::kKey, {0, scan::kIns}},
      {KeyId::kF1, kPlain, Action::kKey, {0, scan::kF1}},
      {KeyId::kF5, kPlain, Action::kKey, {0, scan::kF1 + 4}},
      {KeyId::kOther, kPlain, Action::kNone, {0, 0}},
      // the window's own, which no program sees; only the volume acts again while held
      {KeyId::kF6, kPlain, Action::kSaveVideo, {0, 0}},
      {KeyId::kF7, kPlain, Action::kSaveReplay, {0, 0}},
      {KeyId::kF8, kPlain, Action::kToggleMute, {0, 0}},
      {KeyId::kF9, kHeld, Action::kVolumeDown, {0, 0}},
      {KeyId::kF10, kHeld, Action::kVolumeUp, {0, 0}},
      {KeyId::kF11, kPlain, Action::kToggleFullscreen, {0, 0}},
      {KeyId::kEnter, kAlt, Action::kToggleFullscreen, {0, 0}},
      {KeyId::kPadEnter, kAlt, Action::kToggleFullscreen, {0, 0}},
      {KeyId::kF12, kCtrl, Action::kScreenshot, {0, 0}},
      {KeyId::kF6, kHeld, Action::kNone, {0, 0}},
      {KeyId::kF7, kHeld, Action::kNone, {0, 0}},
      {KeyId::kF11, kHeld, Action::kNone, {0, 0}},
      {KeyId::kEnter, {.alt = true, .repeat = true}, Action::kNone, {0, 0}},
  };
  for (const Case& c : cases) {
    Input input = key_input(c.key, c.modifiers);
    SCOPED_TRACE(static_cast<int>(c.key));
    EXPECT_EQ(input.action, c.action);
    EXPECT_EQ(input.key.ascii, c.typed.ascii);
    EXPECT_EQ(input.key.scan, c.typed.scan);
  }
}

TEST(InputTable, NoWindowKeyTypesAnythingForTheProgram) {
  for (int id = static_cast<int>(KeyId::kF6); id <= static_cast<int>(KeyId::kF12); ++id) {
    for (const KeyModifiers& modifiers : {kPlain, kCtrl, kAlt, kHeld, kNumLock}) {
      EXPECT_NE(key_input(static_cast<KeyId>(id), modifiers).action, Action::kKey) << id;
    }
  }
}

TEST(InputTable, TextTypesItsFirstCharacter) {
  struct Case {
    const char* text;
    Action action;
    KeyStroke typed;
  };
  const Case cases[] = {
      {"a", Action::kKey, {'a', 0}},
      {" ", Action::kKey, {' ', scan::kSpace}},
      {"~", Action::kKey, {'~', 0}},
      {"\xC3\xBC", Action::kKey, {0, 0}},  // a character the PC does not have: a key without a code
      {"ab", Action::kKey, {'a', 0}},
      {"", Action::kNone, {0, 0}},
      {"\x7F", Action::kNone, {0, 0}},
      {"\t", Action::kNone, {0, 0}},
  };
  for (const Case& c : cases) {
    Input input = text_input(c.text);
    EXPECT_EQ(input.action, c.action) << c.text;
    EXPECT_EQ(input.key.ascii, c.typed.ascii) << c.text;
    EXPECT_EQ(input.key.scan, c.typed.scan) << c.text;
  }
}

TEST(InputTable, PadButtonsShootTheBoxesLeftToRight) {
  struct Case {
    PadButton button;
    KeyStroke typed;
  };
  const Case cases[] = {
      {PadButton::kLeftShoulder, {'1', 0}}, {PadButton::kWest, {'2', 0}},  {PadButton::kSouth, {'3', 0}},
      {PadButton::kEast, {'4', 0}},         {PadButton::kRightShoulder, {'5', 0}},
      {PadButton::kStart, {' ', scan::kSpace}}, {PadButton::kBack, {27, scan::kEsc}},
  };
  for (const Case& c : cases) {
    Input input = pad_input(c.button);
    EXPECT_EQ(input.action, Action::kKey);
    EXPECT_EQ(input.key.ascii, c.typed.ascii);
    EXPECT_EQ(input.key.scan, c.typed.scan);
  }
}

}  // namespace
}  // namespace trelloquin
