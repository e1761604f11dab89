// The window's keyboard: SDL's events through the input table.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/sdl/input.h"

namespace trelloquin {
namespace {

// Only the scancode, modifiers and repeat flag are set; the rest of the event stays zeroed, so the
// mapper can get its result from nothing else.
SDL_Event key_down(SDL_Scancode code, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = code;
  event.key.keysym.mod = mod;
  event.key.repeat = repeat ? 1 : 0;
  return event;
}

SDL_Event text(const char* characters) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // Copying at most one byte less than the field into a zeroed event keeps the text NUL-terminated
  // even when the argument is longer.
  std::strncpy(event.text.text, characters, sizeof event.text.text - 1);
  return event;
}

TEST(WindowKeys, ScancodesNameTheTablesKeys) {
  struct Case {
    SDL_Scancode code;
    KeyId key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_1, KeyId::kDigit1},      {SDL_SCANCODE_9, KeyId::kDigit9},   {SDL_SCANCODE_0, KeyId::kDigit0},
      {SDL_SCANCODE_KP_1, KeyId::kPad1},     {SDL_SCANCODE_KP_0, KeyId::kPad0},  {SDL_SCANCODE_KP_PERIOD, KeyId::kPadPeriod},
      {SDL_SCANCODE_KP_ENTER, KeyId::kPadEnter}, {SDL_SCANCODE_RETURN, KeyId::kEnter}, {SDL_SCANCODE_DELETE, KeyId::kDelete},
      {SDL_SCANCODE_F1, KeyId::kF1},         {SDL_SCANCODE_F12, KeyId::kF12},    {SDL_SCANCODE_A, KeyId::kOther},
      {SDL_SCANCODE_SPACE, KeyId::kOther},   {SDL_SCANCODE_F13, KeyId::kOther},
  };
  // The scancode's name in the failure message tells which case failed.
  for (const Case& c : cases) EXPECT_EQ(key_id(c.code), c.key) << SDL_GetScancodeName(c.code);
}

TEST(WindowKeys, ADigitKeysTextIsNotTypedTwice) {
  KeyboardMapper keyboard;
  // The digit comes from the scancode alone, whatever character the layout would type on that key.
  Input digit = keyboard.map(key_down(SDL_SCANCODE_2));  // AZERTY's "é" key
  EXPECT_EQ(digit.action, Action::kKey);
  EXPECT_EQ(digit.key.ascii, '2');
  // The text that the same press then sends is dropped, so the digit is not typed a second time.
  EXPECT_EQ(keyboard.map(text("\xC3\xA9")).action, Action::kNone);
  // A letter's key-down gives nothing; the key is given by the text event that follows it.
  EXPECT_EQ(keyboard.map(key_down(SDL_SCANCODE_A)).action, Action::kNone);  // a character key: its text tells
  Input letter = keyboard.map(text("a"));
  EXPECT_EQ(letter.action, Action::kKey);
  EXPECT_EQ(letter.key.ascii, 'a');
  // the keypad without Num Lock types no digit, and its text (none) is not waited for
  Input home = keyboard.map(key_down(SDL_SCANCODE_KP_7, KMOD_CTRL));
  EXPECT_EQ(home.key.scan, scan::kCtrlHome);
  // The next text is mapped as typed, so the mapper was not left waiting to drop a keypad text
  // that never comes.
  EXPECT_EQ(keyboard.map(text("x")).key.ascii, 'x');
  EXPECT_EQ(keyboard.map(key_down(SDL_SCANCODE_F7)).action, Action::kSaveReplay);
  // A repeated press still changes the volume, so holding F9 keeps turning it down.
  EXPECT_EQ(keyboard.map(key_down(SDL_SCANCODE_F9, KMOD_NONE, true)).action, Action::kVolumeDown);
}

// A GameController's buttons give the keys the page's standard-mapped pad gives.
TEST(WindowPads, ButtonsGiveTheBoxesFromLeftToRightStartAndBack) {
  struct Case {
    SDL_GameControllerButton button;
    std::uint8_t ascii;  // 0: a button the game leaves alone
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, '1'}, {SDL_CONTROLLER_BUTTON_X, '2'},
      {SDL_CONTROLLER_BUTTON_A, '3'},            {SDL_CONTROLLER_BUTTON_B, '4'},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, '5'}, {SDL_CONTROLLER_BUTTON_START, ' '},
      {SDL_CONTROLLER_BUTTON_BACK, 27},          {SDL_CONTROLLER_BUTTON_Y, 0},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0},          {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 0},        {SDL_CONTROLLER_BUTTON_MISC1, 0},
      {SDL_CONTROLLER_BUTTON_INVALID, 0},
  };
  for (const Case& c : cases) {
    std::optional<PadButton> button = pad_button(c.button);
    // An empty optional counts as 0, so a 0 case passes whether pad_button drops the button or
    // pad_input gives it no character.
    EXPECT_EQ(button ? pad_input(*button).key.ascii : 0, c.ascii) << "button " << static_cast<int>(c.button);
  }
}

}  // namespace
}  // namespace trelloquin
