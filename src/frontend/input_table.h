// What every host's keys and pad buttons mean: a key for the program, or one of the window's
// own actions, which no program ever sees (Alt+Enter and F11 fullscreen, F12 screenshot, F6
// save a video, F7 save the replay, F8 mute, F9 and F10 volume down and up). The hosts name
// their keys by position as a KeyId (sdl/input.cpp from SDL's scancodes, web/input.cpp from
// KeyboardEvent.code) and ask here; a character key's meaning is its text, by the layout.
// The digit keys give their digits by position, whatever the layout puts on them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc.h"

namespace trelloquin {

// A key by its position on a PC keyboard; kOther for the keys that only type text.
// A row of keys a line, as the formatter would not lay them out:
// clang-format off
enum class KeyId : std::uint8_t {
  kOther,
  kDigit0, kDigit1, kDigit2, kDigit3, kDigit4, kDigit5, kDigit6, kDigit7, kDigit8, kDigit9,
  kPad0, kPad1, kPad2, kPad3, kPad4, kPad5, kPad6, kPad7, kPad8, kPad9, kPadPeriod, kPadEnter,
  kEnter, kEscape, kTab, kBackspace,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};
// clang-format on

// The modifiers and the key's repeat as the host reports them.
struct KeyModifiers {
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
  bool repeat = false;  // the key is held: only the volume keys act again
};

// What a key means. The numbers are the page's too (web_key returns them).
enum class Action : std::uint8_t {
  kNone,  // nothing: the key is not the game's (a character key's text may follow)
  kKey,  // `key` for the program
  kToggleFullscreen,
  kScreenshot,
  kSaveReplay,
  kToggleMute,
  kVolumeDown,
  kVolumeUp,
  kSaveVideo,
};

struct Input {
  Action action = Action::kNone;
  KeyStroke key{0, 0};
};

// The pad's buttons the game uses (SDL's GameController and the W3C standard mapping):
// the shoulders and the four face buttons shoot into the five boxes, left to right.
enum class PadButton : std::uint8_t { kLeftShoulder, kWest, kSouth, kEast, kRightShoulder, kStart, kBack };

// What a key pressed by position means; kNone for kOther, whose text tells instead.
Input key_input(KeyId key, const KeyModifiers& modifiers);
// What typed text means, by its first character: a printable ASCII character, or another
// character the PC's keyboard does not have, which reaches the program as a key without a
// code of its own; control characters and empty text mean nothing.
Input text_input(std::string_view text);
// What a pad button means: box 1 to 5 ('1'-'5'), Start Space, Back Esc.
Input pad_input(PadButton button);

}  // namespace trelloquin
