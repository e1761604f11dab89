// The picture as H.264 and VP9 take it: 0x00RRGGBB rows to Y, Cb and Cr planes (4:2:0) with
// BT.709's colours in the limited range that HD video players expect. Each chroma sample is
// the average of the 2x2 pixels it covers.
#pragma once

#include <cstdint>

namespace trelloquin {

struct Yuv {
  std::uint8_t y, cb, cr;
};

// One pixel's Y, Cb and Cr.
Yuv to_yuv(std::uint32_t rgb);

// Two rows of `width` pixels (even) into a row of Y each, and a row of Cb and Cr half as wide.
void rows_to_yuv420(const std::uint32_t* top, const std::uint32_t* bottom, int width, std::uint8_t* y_top,
                    std::uint8_t* y_bottom, std::uint8_t* cb, std::uint8_t* cr);

}  // namespace trelloquin
