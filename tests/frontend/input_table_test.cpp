// What keys and pad buttons mean in every host: one table.
#include "frontend/input_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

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

// The window's own keys are listed for the player in the README's key table and in the man
// page's KEYS: a key that gains a window action without a line there is a key nobody knows.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What lies between `from` and the next `to` after it; empty when `from` is missing.
std::string section(const std::string& text, const std::string& from, const std::string& to) {
  std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  std::size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(InputTable, EveryWindowKeyIsInTheReadmeAndTheManPage) {
  const std::string readme = section(file_text(TRELLOQUIN_SOURCE_DIR "/README.md"), "| Key | Where |", "\n\n");
  const std::string manual =
      section(file_text(TRELLOQUIN_SOURCE_DIR "/packaging/trelloquin.6.in"), ".SH KEYS", "\n.SH ");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  const char* const kFunctionKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  int window_keys = 0;
  for (int f = 0; f < 12; ++f) {
    const auto id = static_cast<KeyId>(static_cast<int>(KeyId::kF1) + f);
    for (const KeyModifiers& modifiers : {kPlain, kAlt}) {
      const Action action = key_input(id, modifiers).action;
      if (action == Action::kNone || action == Action::kKey) continue;
      ++window_keys;
      const std::regex name(std::string("\\b") + kFunctionKeys[f] + "\\b");
      EXPECT_TRUE(std::regex_search(readme, name)) << kFunctionKeys[f] << " is not in the README's key table";
      EXPECT_TRUE(std::regex_search(manual, name)) << kFunctionKeys[f] << " is not in the man page's KEYS";
    }
  }
  EXPECT_GE(window_keys, 7);  // F6 to F12 at least
  ASSERT_EQ(key_input(KeyId::kEnter, kAlt).action, Action::kToggleFullscreen);
  EXPECT_NE(readme.find("Alt+Enter"), std::string::npos);
  EXPECT_NE(manual.find("Alt+Enter"), std::string::npos);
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
