// The pad's buttons as keys.
#include "frontend/pad.h"

#include "frontend/key_script.h"

namespace trelloquin {

// Starts at "Space" so that a value outside the listed buttons still gives a key. The dereference
// at the end assumes key_from_name knows every name used here, as a key script would type it.
KeyStroke pad_key(PadButton button) {
  const char* name = "Space";
  switch (button) {
    case PadButton::kLeftShoulder: name = "1"; break;
    case PadButton::kWest: name = "2"; break;
    case PadButton::kSouth: name = "3"; break;
    case PadButton::kEast: name = "4"; break;
    case PadButton::kRightShoulder: name = "5"; break;
    case PadButton::kStart: name = "Space"; break;
    case PadButton::kBack: name = "Esc"; break;
  }
  return *key_from_name(name);  // the keys a key script types by these names
}

// Indexes follow the Gamepad API's standard mapping: 0 to 2 are the bottom, right and left face
// buttons, 4 and 5 the shoulders, 8 Back and 9 Start. Index 3 (North), 6 and 7 (the triggers) and
// anything above 9 give none.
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
