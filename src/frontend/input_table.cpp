// key_input, text_input and pad_input: the one table of what keys mean.
#include "frontend/input_table.h"

#include <array>

namespace trelloquin {

namespace {

// Builds a key for the program from its ASCII code and scan code; the digit keys, typed text and
// pad buttons all come through here.
Input typed(std::uint8_t ascii, std::uint8_t scan) { return {Action::kKey, KeyStroke{ascii, scan}}; }

// One key's stroke in two cases: key_input takes with_ctrl only when Ctrl is held. In kKeys the
// two differ only for Left, Right, Home and End.
struct Row {
  KeyId id;
  KeyStroke plain;
  KeyStroke with_ctrl;
};

// The keys that type the same whatever the modifiers, less Ctrl's own codes.
constexpr std::array<Row, 20> kKeys = {{
    {KeyId::kEnter, {13, scan::kEnter}, {13, scan::kEnter}},
    {KeyId::kPadEnter, {13, scan::kEnter}, {13, scan::kEnter}},
    {KeyId::kEscape, {27, scan::kEsc}, {27, scan::kEsc}},
    {KeyId::kTab, {9, scan::kTab}, {9, scan::kTab}},
    {KeyId::kBackspace, {8, scan::kBackspace}, {8, scan::kBackspace}},
    {KeyId::kUp, {0, scan::kUp}, {0, scan::kUp}},
    {KeyId::kDown, {0, scan::kDown}, {0, scan::kDown}},
    {KeyId::kLeft, {0, scan::kLeft}, {0, scan::kCtrlLeft}},
    {KeyId::kRight, {0, scan::kRight}, {0, scan::kCtrlRight}},
    {KeyId::kHome, {0, scan::kHome}, {0, scan::kCtrlHome}},
    {KeyId::kEnd, {0, scan::kEnd}, {0, scan::kCtrlEnd}},
    {KeyId::kPageUp, {0, scan::kPgUp}, {0, scan::kPgUp}},
    {KeyId::kPageDown, {0, scan::kPgDn}, {0, scan::kPgDn}},
    {KeyId::kInsert, {0, scan::kIns}, {0, scan::kIns}},
    {KeyId::kDelete, {0, scan::kDel}, {0, scan::kDel}},
    {KeyId::kF1, {0, scan::kF1}, {0, scan::kF1}},
    {KeyId::kF2, {0, scan::kF1 + 1}, {0, scan::kF1 + 1}},
    {KeyId::kF3, {0, scan::kF1 + 2}, {0, scan::kF1 + 2}},
    {KeyId::kF4, {0, scan::kF1 + 3}, {0, scan::kF1 + 3}},
    {KeyId::kF5, {0, scan::kF1 + 4}, {0, scan::kF1 + 4}},
}};

// The keypad's keys without Num Lock: the navigation keys they carry.
constexpr std::array<std::pair<KeyId, KeyId>, 10> kPadNavigation = {{
    {KeyId::kPad8, KeyId::kUp},
    {KeyId::kPad2, KeyId::kDown},
    {KeyId::kPad4, KeyId::kLeft},
    {KeyId::kPad6, KeyId::kRight},
    {KeyId::kPad7, KeyId::kHome},
    {KeyId::kPad1, KeyId::kEnd},
    {KeyId::kPad9, KeyId::kPageUp},
    {KeyId::kPad3, KeyId::kPageDown},
    {KeyId::kPad0, KeyId::kInsert},
    {KeyId::kPadPeriod, KeyId::kDelete},
}};

// A function key the window keeps for itself. When the host reports the key as held
// (modifiers.repeat), a key whose `repeats` is false gives kNone.
struct WindowKey {
  KeyId id;
  Action action;
  bool repeats;  // acts again while held
};

constexpr std::array<WindowKey, 7> kWindowKeys = {{
    {KeyId::kF6, Action::kSaveVideo, false},
    {KeyId::kF7, Action::kSaveReplay, false},
    {KeyId::kF8, Action::kToggleMute, false},
    {KeyId::kF9, Action::kVolumeDown, true},
    {KeyId::kF10, Action::kVolumeUp, true},
    {KeyId::kF11, Action::kToggleFullscreen, false},
    {KeyId::kF12, Action::kScreenshot, false},
}};

// The enumerator's position. kDigit0 to kDigit9 and kPad0 to kPad9 are consecutive in KeyId, so
// the distance from the first of them is the digit.
int index_of(KeyId key) { return static_cast<int>(key); }

}  // namespace

Input key_input(KeyId key, const KeyModifiers& modifiers) {
  bool enter = key == KeyId::kEnter || key == KeyId::kPadEnter;
  // Alt+Enter is tested before every table, so with Alt neither Enter key types 13. A held repeat
  // gives kNone, so holding the keys toggles only once.
  if (enter && modifiers.alt) return modifiers.repeat ? Input{} : Input{Action::kToggleFullscreen, {0, 0}};
  // The window's keys are looked up before the program's, so F6 to F12 never reach the program;
  // only F9 and F10 act again while held.
  for (const WindowKey& window_key : kWindowKeys) {
    if (window_key.id != key) continue;
    return modifiers.repeat && !window_key.repeats ? Input{} : Input{window_key.action, {0, 0}};
  }
  if (key >= KeyId::kDigit0 && key <= KeyId::kDigit9) {
    // By position, whatever the layout: kDigit3 is 3 past kDigit0, so it types '3' with scan 0.
    return typed(static_cast<std::uint8_t>('0' + index_of(key) - index_of(KeyId::kDigit0)), 0);
  }
  // Keypad digits type digits only with Num Lock on; kPad7 gives '7'. kPadPeriod is outside this
  // range, and with Num Lock on it finds no row below and gives kNone.
  if (key >= KeyId::kPad0 && key <= KeyId::kPad9 && modifiers.num_lock) {
    return typed(static_cast<std::uint8_t>('0' + index_of(key) - index_of(KeyId::kPad0)), 0);
  }
  if (!modifiers.num_lock) {
    // Without Num Lock the keypad key is read as the navigation key it carries, so kPad7 becomes
    // kHome, and Ctrl+kPad7 becomes Ctrl+Home. kPad5 has no pair and ends as kNone.
    for (const auto& [pad, navigation] : kPadNavigation) {
      if (pad == key) key = navigation;
    }
  }
  for (const Row& row : kKeys) {
    // Ctrl picks the second stroke: Ctrl+Left gives scan::kCtrlLeft, while Ctrl+Up gives the same
    // stroke as Up.
    if (row.id == key) return {Action::kKey, modifiers.ctrl ? row.with_ctrl : row.plain};
  }
  // kOther and any key with no row left give nothing, so the host can use the key's text instead.
  return {};
}

Input text_input(std::string_view text) {
  // Only the first byte of the text counts; the rest is ignored.
  if (text.empty()) return {};
  auto first = static_cast<unsigned char>(text[0]);
  // Printable ASCII types itself; only space also gets a scan code.
  if (first >= 32 && first < 127) return typed(first, first == ' ' ? scan::kSpace : 0);
  // A first byte of 0x80 or above begins a multi-byte UTF-8 character, which reaches the program
  // as a key with both codes zero.
  if (first >= 0x80) return typed(0, 0);
  // Control bytes below 32, and 127, mean nothing.
  return {};
}

Input pad_input(PadButton button) {
  switch (button) {
    case PadButton::kLeftShoulder: return typed('1', 0);
    case PadButton::kWest: return typed('2', 0);
    case PadButton::kSouth: return typed('3', 0);
    case PadButton::kEast: return typed('4', 0);
    case PadButton::kRightShoulder: return typed('5', 0);
    case PadButton::kStart: return typed(' ', scan::kSpace);
    case PadButton::kBack: return typed(27, scan::kEsc);
  }
  // Reached only for a value outside the enumerators.
  return {};
}

}  // namespace trelloquin
