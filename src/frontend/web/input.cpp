// map_browser_key and tap_key: KeyboardEvent fields through the input table.
#include "frontend/web/input.h"

#include <array>
#include <charconv>
#include <utility>

namespace trelloquin {

namespace {

constexpr std::array<std::pair<std::string_view, KeyId>, 16> kCodes = {{
    {"NumpadDecimal", KeyId::kPadPeriod},
    {"NumpadEnter", KeyId::kPadEnter},
    {"Enter", KeyId::kEnter},
    {"Escape", KeyId::kEscape},
    {"Tab", KeyId::kTab},
    {"Backspace", KeyId::kBackspace},
    {"ArrowUp", KeyId::kUp},
    {"ArrowDown", KeyId::kDown},
    {"ArrowLeft", KeyId::kLeft},
    {"ArrowRight", KeyId::kRight},
    {"Home", KeyId::kHome},
    {"End", KeyId::kEnd},
    {"PageUp", KeyId::kPageUp},
    {"PageDown", KeyId::kPageDown},
    {"Insert", KeyId::kInsert},
    {"Delete", KeyId::kDelete},
}};

// The number at the end of a code such as "Digit7" or "F12", or -1.
int number_after(std::string_view code, std::string_view prefix) {
  if (code.size() <= prefix.size() || code.substr(0, prefix.size()) != prefix) return -1;
  int number = -1;
  auto [end, error] = std::from_chars(code.data() + prefix.size(), code.data() + code.size(), number);
  return error == std::errc{} && end == code.data() + code.size() ? number : -1;
}

KeyId offset(KeyId first, int by) { return static_cast<KeyId>(static_cast<int>(first) + by); }

// The number of bytes of the UTF-8 sequence that `lead` starts, or 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The character a key value types; names such as "Shift" or "Dead" type nothing.
Input character(std::string_view key) {
  if (key.empty() || sequence_length(static_cast<unsigned char>(key[0])) != key.size()) return {};
  return text_input(key);
}

}  // namespace

KeyId key_id(std::string_view code) {
  // one digit after the prefix: "Digit10" names no key
  if (int d = number_after(code, "Digit"); d >= 0 && d <= 9 && code.size() == 6) return offset(KeyId::kDigit0, d);
  if (int d = number_after(code, "Numpad"); d >= 0 && d <= 9 && code.size() == 7) return offset(KeyId::kPad0, d);
  if (int f = number_after(code, "F"); f >= 1 && f <= 12 && code[1] != '0') return offset(KeyId::kF1, f - 1);
  for (const auto& [name, key] : kCodes) {
    if (name == code) return key;
  }
  return KeyId::kOther;
}

Input map_browser_key(std::string_view code, std::string_view key, const BrowserKeyState& state) {
  bool num_lock = character(key).action == Action::kKey;  // for a keypad key
  Input input = key_input(key_id(code), KeyModifiers{state.ctrl, state.alt, num_lock, state.repeat});
  if (input.action != Action::kNone) return input;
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

std::optional<PadButton> standard_pad_button(int index) {
  switch (index) {
    case 0: return PadButton::kSouth;
    case 1: return PadButton::kEast;
    case 2: return PadButton::kWest;
    case 4: return PadButton::kLeftShoulder;
    case 5: return PadButton::kRightShoulder;
    case 8: return PadButton::kBack;
    case 9: return PadButton::kStart;
    default: return std::nullopt;
  }
}

}  // namespace trelloquin
