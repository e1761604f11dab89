// The picture's colours as the lossy videos keep them: BT.709 in the limited range, and
// chroma shared by each 2x2 block of pixels.
#include "frontend/video/yuv_rows.h"

#include <gtest/gtest.h>

#include <array>

namespace trelloquin {
namespace {

struct Colour {
  std::uint32_t rgb;
  int y, cb, cr;
};

TEST(YuvRows, TheLimitedRangesCornersAndThePrimaries) {
  for (const Colour& c :
       {Colour{0x000000, 16, 128, 128}, Colour{0xFFFFFF, 235, 128, 128}, Colour{0xFF0000, 63, 102, 240},
        Colour{0x00FF00, 173, 42, 26}, Colour{0x0000FF, 32, 240, 118}, Colour{0x808080, 126, 128, 128}}) {
    Yuv out = to_yuv(c.rgb);
    EXPECT_EQ(out.y, c.y) << std::hex << c.rgb;
    EXPECT_EQ(out.cb, c.cb) << std::hex << c.rgb;
    EXPECT_EQ(out.cr, c.cr) << std::hex << c.rgb;
  }
}

TEST(YuvRows, EachPixelKeepsItsLumaAndFourShareTheirAverageColour) {
  // two 2x2 blocks: black and white (grey on average: no colour), then red and blue
  std::array<std::uint32_t, 4> top{0x000000, 0xFFFFFF, 0xFF0000, 0xFF0000};
  std::array<std::uint32_t, 4> bottom{0xFFFFFF, 0x000000, 0x0000FF, 0x0000FF};
  std::array<std::uint8_t, 4> y_top{}, y_bottom{};
  std::array<std::uint8_t, 2> cb{}, cr{};
  rows_to_yuv420(top.data(), bottom.data(), 4, y_top.data(), y_bottom.data(), cb.data(), cr.data());
  EXPECT_EQ(y_top, (std::array<std::uint8_t, 4>{16, 235, 63, 63}));
  EXPECT_EQ(y_bottom, (std::array<std::uint8_t, 4>{235, 16, 32, 32}));
  EXPECT_EQ(cb[0], 128);
  EXPECT_EQ(cr[0], 128);
  Yuv purple = to_yuv(0x800080);  // red and blue half each: their average
  EXPECT_NEAR(cb[1], purple.cb, 1);
  EXPECT_NEAR(cr[1], purple.cr, 1);
}

}  // namespace
}  // namespace trelloquin
