// The page's keyboard and taps, by the window's rules, on the fields a browser gives.
#include <gtest/gtest.h>

#include "frontend/web/input.h"

namespace trelloquin {
namespace {

struct KeyCase {
  const char* code;
  const char* key;
  BrowserKeyState state;
  Action action;
  KeyStroke typed;
};

constexpr BrowserKeyState kPlain{};
constexpr BrowserKeyState kCtrl{.ctrl = true};
constexpr BrowserKeyState kAlt{.alt = true};
constexpr BrowserKeyState kRepeat{.repeat = true};
constexpr BrowserKeyState kAltGr{.ctrl = true, .alt = true, .alt_graph = true};
constexpr auto kKey = Action::kKey;
constexpr auto kNone = Action::kNone;

TEST(PageKeys, MapAsTheWindowDoes) {
  const KeyCase cases[] = {
      // digits by position, whatever the layout puts on the key
      {"Digit1", "&", kPlain, kKey, {'1', 0}},
      {"Digit2", "\xC3\xA9", kPlain, kKey, {'2', 0}},  // AZERTY's "é" key
      {"Digit0", ")", kPlain, kKey, {'0', 0}},
      {"Numpad3", "3", kPlain, kKey, {'3', 0}},
      {"Digit5", "5", kCtrl, kKey, {'5', 0}},
      {"", "4", kPlain, kKey, {'4', 0}},  // a virtual keyboard that names no key
      // the keypad without Num Lock
      {"Numpad8", "ArrowUp", kPlain, kKey, {0, scan::kUp}},
      {"Numpad1", "End", kPlain, kKey, {0, scan::kEnd}},
      {"NumpadDecimal", "Delete", kPlain, kKey, {0, scan::kDel}},
      {"NumpadDecimal", ",", kPlain, kKey, {',', 0}},
      {"Numpad5", "Clear", kPlain, kNone, {0, 0}},
      // characters by layout
      {"KeyQ", "a", kPlain, kKey, {'a', 0}},
      {"KeyM", "?", kPlain, kKey, {'?', 0}},
      {"Space", " ", kPlain, kKey, {' ', scan::kSpace}},
      {"KeyQ", "@", kAltGr, kKey, {'@', 0}},
      {"KeyA", "a", kAlt, kKey, {'a', 0}},
      {"BracketLeft", "\xC3\xBC", kPlain, kKey, {0, 0}},  // a character the PC does not have
      {"KeyC", "c", kCtrl, kNone, {0, 0}},  // the browser's shortcut
      {"BracketLeft", "Dead", kPlain, kNone, {0, 0}},
      {"ShiftLeft", "Shift", kPlain, kNone, {0, 0}},
      {"", "Unidentified", kPlain, kNone, {0, 0}},
      // keys without a character
      {"Escape", "Escape", kPlain, kKey, {27, scan::kEsc}},
      {"Enter", "Enter", kPlain, kKey, {13, scan::kEnter}},
      {"NumpadEnter", "Enter", kPlain, kKey, {13, scan::kEnter}},
      {"Tab", "Tab", kPlain, kKey, {9, scan::kTab}},
      {"Backspace", "Backspace", kPlain, kKey, {8, scan::kBackspace}},
      {"ArrowLeft", "ArrowLeft", kPlain, kKey, {0, scan::kLeft}},
      {"ArrowLeft", "ArrowLeft", kCtrl, kKey, {0, scan::kCtrlLeft}},
      {"Home", "Home", kCtrl, kKey, {0, scan::kCtrlHome}},
      {"PageDown", "PageDown", kPlain, kKey, {0, scan::kPgDn}},
      {"F1", "F1", kPlain, kKey, {0, scan::kF1}},
      {"F5", "F5", kPlain, kKey, {0, scan::kF1 + 4}},
      {"F13", "F13", kPlain, kNone, {0, 0}},
      {"Digit10", "1", kPlain, kKey, {'1', 0}},  // no such key: its character
      // the window's own, which never reach the program
      {"F11", "F11", kPlain, Action::kToggleFullscreen, {0, 0}},
      {"Enter", "Enter", kAlt, Action::kToggleFullscreen, {0, 0}},
      {"F12", "F12", kPlain, Action::kScreenshot, {0, 0}},
      {"F6", "F6", kPlain, Action::kSaveVideo, {0, 0}},
      {"F7", "F7", kPlain, Action::kSaveReplay, {0, 0}},
      {"F8", "F8", kPlain, Action::kToggleMute, {0, 0}},
      {"F9", "F9", kPlain, Action::kVolumeDown, {0, 0}},
      {"F10", "F10", kPlain, Action::kVolumeUp, {0, 0}},
      {"F11", "F11", kRepeat, kNone, {0, 0}},
      {"F12", "F12", kRepeat, kNone, {0, 0}},
  };
  for (const KeyCase& c : cases) {
    Input input = map_browser_key(c.code, c.key, c.state);
    EXPECT_EQ(input.action, c.action) << c.code << " " << c.key;
    EXPECT_EQ(input.key.ascii, c.typed.ascii) << c.code << " " << c.key;
    EXPECT_EQ(input.key.scan, c.typed.scan) << c.code << " " << c.key;
  }
}

TEST(PageTaps, BoxesAndTheirPlaquesShootEverywhereElseIsSpace) {
  struct Case {
    double x, y;
    std::uint8_t ascii;
  };
  const Case cases[] = {
      {158, 100, '3'},    // inside box 3
      {284, 49, '5'},     // the plaque of box 5
      {2, 39, '1'},       // box 1's top-left corner of the band
      {61.9, 136.9, '1'}, // and its bottom-right
      {62.5, 100, ' '},   // the post between boxes 1 and 2
      {100, 38.5, ' '},   // above the plaques
      {100, 137, ' '},    // the counter below the boxes
      {319.5, 100, ' '},  // right of box 5
  };
  for (const Case& c : cases) {
    KeyStroke key = tap_key(c.x, c.y);
    EXPECT_EQ(key.ascii, c.ascii) << c.x << "," << c.y;
    EXPECT_EQ(key.scan, c.ascii == ' ' ? scan::kSpace : 0) << c.x << "," << c.y;
  }
}

// The Gamepad API's standard mapping, by index, onto the pad buttons every host shares.
TEST(PagePads, StandardButtonsGiveTheBoxesFromLeftToRightStartAndBack) {
  struct Case {
    int index;
    std::uint8_t ascii;  // 0: a button the game leaves alone
  };
  const Case cases[] = {
      {4, '1'}, {2, '2'}, {0, '3'}, {1, '4'}, {5, '5'}, {9, ' '}, {8, 27},
      {3, 0},              // North
      {6, 0},  {7, 0},     // the triggers
      {10, 0}, {11, 0},    // the sticks' clicks
      {12, 0}, {15, 0},    // the d-pad
      {16, 0},             // Home
      {-1, 0}, {17, 0},    // beyond the standard layout
  };
  for (const Case& c : cases) {
    std::optional<PadButton> button = standard_pad_button(c.index);
    EXPECT_EQ(button ? pad_input(*button).key.ascii : 0, c.ascii) << "standard button " << c.index;
  }
}

}  // namespace
}  // namespace trelloquin
