// map_browser_key and tap_key: the window's keyboard rules, for KeyboardEvent fields.
#include "frontend/web/input.h"

#include <array>
#include <charconv>

namespace trelloquin {

namespace {

PageInput typed(std::uint8_t ascii, std::uint8_t scan) { return {PageInput::Kind::kKey, KeyStroke{ascii, scan}}; }

PageInput action(PageInput::Kind kind) { return {kind, KeyStroke{0, 0}}; }

// The digit 0-9 at the end of a code such as "Digit7" or "Numpad7", or -1.
int code_digit(std::string_view code, std::string_view prefix) {
  if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return -1;
  char last = code.back();
  return last >= '0' && last <= '9' ? last - '0' : -1;
}

// The digit a key gives by its position (the top row, or the keypad with Num Lock), or 0.
char digit_at(std::string_view code, bool num_lock) {
  if (int d = code_digit(code, "Digit"); d >= 0) return static_cast<char>('0' + d);
  if (int d = code_digit(code, "Numpad"); d >= 0 && num_lock) return static_cast<char>('0' + d);
  return 0;
}

struct Navigation {
  std::string_view code;
  std::uint8_t plain;
  std::uint8_t with_ctrl;
};

constexpr std::array<Navigation, 20> kNavigation = {{
    {"ArrowUp", scan::kUp, scan::kUp},
    {"ArrowDown", scan::kDown, scan::kDown},
    {"ArrowLeft", scan::kLeft, scan::kCtrlLeft},
    {"ArrowRight", scan::kRight, scan::kCtrlRight},
    {"Home", scan::kHome, scan::kCtrlHome},
    {"End", scan::kEnd, scan::kCtrlEnd},
    {"PageUp", scan::kPgUp, scan::kPgUp},
    {"PageDown", scan::kPgDn, scan::kPgDn},
    {"Insert", scan::kIns, scan::kIns},
    {"Delete", scan::kDel, scan::kDel},
    // the keypad's own, when Num Lock is off
    {"Numpad8", scan::kUp, scan::kUp},
    {"Numpad2", scan::kDown, scan::kDown},
    {"Numpad4", scan::kLeft, scan::kCtrlLeft},
    {"Numpad6", scan::kRight, scan::kCtrlRight},
    {"Numpad7", scan::kHome, scan::kCtrlHome},
    {"Numpad1", scan::kEnd, scan::kCtrlEnd},
    {"Numpad9", scan::kPgUp, scan::kPgUp},
    {"Numpad3", scan::kPgDn, scan::kPgDn},
    {"Numpad0", scan::kIns, scan::kIns},
    {"NumpadDecimal", scan::kDel, scan::kDel},
}};

// The scan code of a key without a character, or 0.
std::uint8_t navigation_scan(std::string_view code, bool ctrl) {
  for (const Navigation& key : kNavigation) {
    if (key.code == code) return ctrl ? key.with_ctrl : key.plain;
  }
  int f = 0;
  if (code.size() >= 2 && code[0] == 'F') {
    auto [end, error] = std::from_chars(code.data() + 1, code.data() + code.size(), f);
    if (error != std::errc{} || end != code.data() + code.size()) f = 0;
  }
  if (f >= 1 && f <= 10) return static_cast<std::uint8_t>(scan::kF1 + f - 1);
  return 0;
}

// The number of bytes of the UTF-8 sequence that `lead` starts, or 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The character a key value types: one printable ASCII character, or another single
// character the PC's keyboard does not have, which reaches the program as a key without
// a code of its own. Names such as "Shift" or "Dead" type nothing.
PageInput character(std::string_view key) {
  if (key.empty() || sequence_length(static_cast<unsigned char>(key[0])) != key.size()) return {};
  auto first = static_cast<unsigned char>(key[0]);
  if (first >= 32 && first < 127) return typed(first, first == ' ' ? scan::kSpace : 0);
  if (first >= 0x80) return typed(0, 0);
  return {};
}

}  // namespace

PageInput map_browser_key(std::string_view code, std::string_view key, const BrowserKeyState& state) {
  bool enter = code == "Enter" || code == "NumpadEnter";
  // the page's hotkeys
  if ((enter && state.alt) || code == "F11") {
    return state.repeat ? PageInput{} : action(PageInput::Kind::kToggleFullscreen);
  }
  if (code == "F12") return state.repeat ? PageInput{} : action(PageInput::Kind::kScreenshot);

  bool num_lock = character(key).kind == PageInput::Kind::kKey;  // for a keypad key
  if (char digit = digit_at(code, num_lock); digit != 0) return typed(static_cast<std::uint8_t>(digit), 0);
  if (enter) return typed(13, scan::kEnter);
  if (code == "Escape") return typed(27, scan::kEsc);
  if (code == "Tab") return typed(9, scan::kTab);
  if (code == "Backspace") return typed(8, scan::kBackspace);
  bool keypad_navigation = !num_lock || !code.starts_with("Numpad");
  if (keypad_navigation) {
    if (std::uint8_t scan_code = navigation_scan(code, state.ctrl); scan_code != 0) return typed(0, scan_code);
  }
  // A character with Ctrl or the system key is the browser's shortcut, as the window
  // types no text for it either; AltGr is how many layouts type their characters.
  if ((state.ctrl || state.meta) && !state.alt_graph) return {};
  return character(key);
}

KeyStroke tap_key(double x, double y) {
  constexpr double kPlaqueTop = 39, kFloor = 137;  // from the plaques' rings to the boxes' floor
  if (y >= kPlaqueTop && y < kFloor) {
    for (int b = 0; b < 5; ++b) {
      double left = 63 * b + 2;
      if (x >= left && x < left + 60) return KeyStroke{static_cast<std::uint8_t>('1' + b), 0};
    }
  }
  return KeyStroke{' ', scan::kSpace};
}

}  // namespace trelloquin
