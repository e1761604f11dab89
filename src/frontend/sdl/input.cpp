// KeyboardMapper: characters follow the host layout (text events), the digit keys of the
// top row and of the keypad give their digits by position, and keys without a character
// become the scan codes the BIOS gives them.
#include "frontend/sdl/input.h"

namespace trelloquin {

namespace {

HostInput typed(std::uint8_t ascii, std::uint8_t scan) {
  HostInput input;
  input.kind = HostInput::Kind::kKey;
  input.key = KeyStroke{ascii, scan};
  return input;
}

HostInput action(HostInput::Kind kind) {
  HostInput input;
  input.kind = kind;
  return input;
}

// The digit a key gives by its position, or 0.
char digit_at(SDL_Scancode code, bool num_lock) {
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return static_cast<char>('1' + (code - SDL_SCANCODE_1));
  if (code == SDL_SCANCODE_0) return '0';
  if (!num_lock) return 0;
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return static_cast<char>('1' + (code - SDL_SCANCODE_KP_1));
  if (code == SDL_SCANCODE_KP_0) return '0';
  return 0;
}

// The scan code of a key without a character (the keypad's own when Num Lock is off), or 0.
std::uint8_t navigation_scan(SDL_Scancode code, bool ctrl, bool num_lock) {
  switch (code) {
    case SDL_SCANCODE_UP: return scan::kUp;
    case SDL_SCANCODE_DOWN: return scan::kDown;
    case SDL_SCANCODE_LEFT: return ctrl ? scan::kCtrlLeft : scan::kLeft;
    case SDL_SCANCODE_RIGHT: return ctrl ? scan::kCtrlRight : scan::kRight;
    case SDL_SCANCODE_HOME: return ctrl ? scan::kCtrlHome : scan::kHome;
    case SDL_SCANCODE_END: return ctrl ? scan::kCtrlEnd : scan::kEnd;
    case SDL_SCANCODE_PAGEUP: return scan::kPgUp;
    case SDL_SCANCODE_PAGEDOWN: return scan::kPgDn;
    case SDL_SCANCODE_INSERT: return scan::kIns;
    case SDL_SCANCODE_DELETE: return scan::kDel;
    default: break;
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F6) {  // F7 and on are the window's
    return static_cast<std::uint8_t>(scan::kF1 + (code - SDL_SCANCODE_F1));
  }
  if (num_lock) return 0;
  switch (code) {
    case SDL_SCANCODE_KP_8: return scan::kUp;
    case SDL_SCANCODE_KP_2: return scan::kDown;
    case SDL_SCANCODE_KP_4: return ctrl ? scan::kCtrlLeft : scan::kLeft;
    case SDL_SCANCODE_KP_6: return ctrl ? scan::kCtrlRight : scan::kRight;
    case SDL_SCANCODE_KP_7: return ctrl ? scan::kCtrlHome : scan::kHome;
    case SDL_SCANCODE_KP_1: return ctrl ? scan::kCtrlEnd : scan::kEnd;
    case SDL_SCANCODE_KP_9: return scan::kPgUp;
    case SDL_SCANCODE_KP_3: return scan::kPgDn;
    case SDL_SCANCODE_KP_0: return scan::kIns;
    case SDL_SCANCODE_KP_PERIOD: return scan::kDel;
    default: return 0;
  }
}

}  // namespace

HostInput KeyboardMapper::map(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) return key_down(event.key);
  if (event.type != SDL_TEXTINPUT) return {};
  if (swallow_text_) {
    swallow_text_ = false;
    return {};
  }
  // One key's text: a printable ASCII character, or another character the PC's keyboard
  // does not have, which reaches the program as a key without a code of its own.
  auto first = static_cast<unsigned char>(event.text.text[0]);
  if (first == 0) return {};
  if (first >= 32 && first < 127) return typed(first, first == ' ' ? scan::kSpace : 0);
  if (first >= 0x80) return typed(0, 0);
  return {};
}

HostInput KeyboardMapper::key_down(const SDL_KeyboardEvent& key) {
  swallow_text_ = false;
  SDL_Scancode code = key.keysym.scancode;
  Uint16 mods = key.keysym.mod;
  bool alt = (mods & KMOD_ALT) != 0;
  bool ctrl = (mods & KMOD_CTRL) != 0;
  bool num_lock = (mods & KMOD_NUM) != 0;
  bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;

  // the window's own keys; the volume keys repeat while held
  if ((enter && alt) || code == SDL_SCANCODE_F11) {
    return key.repeat ? HostInput{} : action(HostInput::Kind::kToggleFullscreen);
  }
  if (code == SDL_SCANCODE_F12) return key.repeat ? HostInput{} : action(HostInput::Kind::kScreenshot);
  if (code == SDL_SCANCODE_F7) return key.repeat ? HostInput{} : action(HostInput::Kind::kSaveReplay);
  if (code == SDL_SCANCODE_F8) return key.repeat ? HostInput{} : action(HostInput::Kind::kToggleMute);
  if (code == SDL_SCANCODE_F9) return action(HostInput::Kind::kVolumeDown);
  if (code == SDL_SCANCODE_F10) return action(HostInput::Kind::kVolumeUp);

  if (char digit = digit_at(code, num_lock); digit != 0) {
    swallow_text_ = true;  // whatever character the layout puts on this key
    return typed(static_cast<std::uint8_t>(digit), 0);
  }
  if (enter) return typed(13, scan::kEnter);
  switch (code) {
    case SDL_SCANCODE_ESCAPE: return typed(27, scan::kEsc);
    case SDL_SCANCODE_TAB: return typed(9, scan::kTab);
    case SDL_SCANCODE_BACKSPACE: return typed(8, scan::kBackspace);
    default: break;
  }
  if (std::uint8_t scan_code = navigation_scan(code, ctrl, num_lock); scan_code != 0) return typed(0, scan_code);
  return {};  // a character key: its text event follows
}

}  // namespace trelloquin
