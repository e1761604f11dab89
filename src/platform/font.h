// The 8x8 character set in the emulated ROM at F000:FA6E: codes 0-127, eight bytes each,
// one byte a pixel row from the top, bit 7 the leftmost pixel. Glyphs drawn for this project.
#pragma once

#include <cstdint>

namespace trelloquin {

extern const std::uint8_t kRomFont[128][8];

}  // namespace trelloquin
