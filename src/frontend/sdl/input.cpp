// KeyboardMapper: keys by their scancode, characters by their text event; the text that
// follows a digit key is dropped, the digit already typed by the key's position. PadMapper:
// the GameControllers plugged in, and their buttons.
#include "frontend/sdl/input.h"

#include <array>
#include <utility>

namespace trelloquin {

namespace {

// The keys whose scancodes do not run in order with the table's.
constexpr std::array<std::pair<SDL_Scancode, KeyId>, 18> kScancodes = {{
    {SDL_SCANCODE_0, KeyId::kDigit0},
    {SDL_SCANCODE_KP_0, KeyId::kPad0},
    {SDL_SCANCODE_KP_PERIOD, KeyId::kPadPeriod},
    {SDL_SCANCODE_KP_ENTER, KeyId::kPadEnter},
    {SDL_SCANCODE_RETURN, KeyId::kEnter},
    {SDL_SCANCODE_ESCAPE, KeyId::kEscape},
    {SDL_SCANCODE_TAB, KeyId::kTab},
    {SDL_SCANCODE_BACKSPACE, KeyId::kBackspace},
    {SDL_SCANCODE_UP, KeyId::kUp},
    {SDL_SCANCODE_DOWN, KeyId::kDown},
    {SDL_SCANCODE_LEFT, KeyId::kLeft},
    {SDL_SCANCODE_RIGHT, KeyId::kRight},
    {SDL_SCANCODE_HOME, KeyId::kHome},
    {SDL_SCANCODE_END, KeyId::kEnd},
    {SDL_SCANCODE_PAGEUP, KeyId::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, KeyId::kPageDown},
    {SDL_SCANCODE_INSERT, KeyId::kInsert},
    {SDL_SCANCODE_DELETE, KeyId::kDelete},
}};

KeyId offset(KeyId first, int by) { return static_cast<KeyId>(static_cast<int>(first) + by); }

bool is_digit(KeyId key) {
  return (key >= KeyId::kDigit0 && key <= KeyId::kDigit9) || (key >= KeyId::kPad0 && key <= KeyId::kPad9);
}

}  // namespace

KeyId key_id(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return offset(KeyId::kDigit1, code - SDL_SCANCODE_1);
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return offset(KeyId::kPad1, code - SDL_SCANCODE_KP_1);
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return offset(KeyId::kF1, code - SDL_SCANCODE_F1);
  for (const auto& [scancode, key] : kScancodes) {
    if (scancode == code) return key;
  }
  return KeyId::kOther;
}

Input KeyboardMapper::map(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    swallow_text_ = false;
    const SDL_Keysym& keysym = event.key.keysym;
    KeyId key = key_id(keysym.scancode);
    KeyModifiers modifiers{(keysym.mod & KMOD_CTRL) != 0, (keysym.mod & KMOD_ALT) != 0, (keysym.mod & KMOD_NUM) != 0,
                           event.key.repeat != 0};
    Input input = key_input(key, modifiers);
    // whatever character the layout puts on a digit key
    swallow_text_ = input.action == Action::kKey && is_digit(key) && input.key.ascii != 0;
    return input;  // kNone for a character key: its text event follows
  }
  if (event.type != SDL_TEXTINPUT) return {};
  if (swallow_text_) {
    swallow_text_ = false;
    return {};
  }
  return text_input(event.text.text);
}

std::optional<PadButton> pad_button(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::kLeftShoulder;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::kWest;
    case SDL_CONTROLLER_BUTTON_A: return PadButton::kSouth;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::kEast;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::kRightShoulder;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::kStart;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::kBack;
    default: return std::nullopt;
  }
}

PadMapper::~PadMapper() {
  for (const auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

Input PadMapper::map(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:  // `which` is the device's index
      if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (!pads_.emplace(id, pad).second) SDL_GameControllerClose(pad);  // already open
      }
      return {};
    case SDL_CONTROLLERDEVICEREMOVED:  // `which` is the instance's id
      if (auto found = pads_.find(event.cdevice.which); found != pads_.end()) {
        SDL_GameControllerClose(found->second);
        pads_.erase(found);
      }
      return {};
    case SDL_CONTROLLERBUTTONDOWN:
      if (std::optional<PadButton> button = pad_button(static_cast<SDL_GameControllerButton>(event.cbutton.button))) {
        return pad_input(*button);
      }
      return {};
    default: return {};
  }
}

}  // namespace trelloquin
