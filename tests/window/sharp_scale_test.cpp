// The window's CPU scaling: scaling only the rows that changed gives what scaling them all
// gives, and marks the window rows it wrote.
#include "frontend/sdl/sharp_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <random>
#include <vector>

namespace trelloquin {
namespace {

Picture random_picture(int width, int height, std::mt19937& random) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::uint8_t& byte : picture.rgb) byte = static_cast<std::uint8_t>(random() >> 24);
  return picture;
}

std::vector<std::uint32_t> scaled_whole(const Picture& picture, int width, int height) {
  SharpScaler scaler;
  scaler.configure(picture.width, picture.height, width, height);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  std::vector<std::uint8_t> all(static_cast<std::size_t>(picture.height), 1), written;
  scaler.scale(picture, all, out.data(), written);
  return out;
}

TEST(SharpScaler, ChangedRowsAloneGiveTheWholeScaling) {
  std::mt19937 random(7);
  struct Size {
    int source_width, width, height;
  };
  // whole factors, fractions, and a reduction across (640 into 500)
  for (const Size& size : {Size{320, 960, 720}, Size{640, 960, 720}, Size{320, 1001, 537}, Size{640, 500, 375}}) {
    Picture picture = random_picture(size.source_width, 200, random);
    SharpScaler scaler;
    EXPECT_TRUE(scaler.configure(picture.width, 200, size.width, size.height));
    EXPECT_FALSE(scaler.configure(picture.width, 200, size.width, size.height));
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) * size.height);
    std::vector<std::uint8_t> changed(200, 1), written;
    scaler.scale(picture, changed, out.data(), written);
    for (int round = 0; round < 20; ++round) {
      std::fill(changed.begin(), changed.end(), 0);
      int first = static_cast<int>(random() % 200), count = 1 + static_cast<int>(random() % 12);
      for (int row = first; row < std::min(200, first + count); ++row) {
        changed[static_cast<std::size_t>(row)] = 1;
        for (int x = 0; x < picture.width * 3; ++x) picture.rgb[static_cast<std::size_t>(row) * picture.width * 3 + x] = static_cast<std::uint8_t>(random());
      }
      std::vector<std::uint32_t> before = out;
      scaler.scale(picture, changed, out.data(), written);
      ASSERT_TRUE(out == scaled_whole(picture, size.width, size.height)) << size.width << "x" << size.height << " round " << round;
      for (int y = 0; y < size.height; ++y) {
        auto row = static_cast<std::size_t>(y) * size.width;
        bool same = std::equal(out.begin() + row, out.begin() + row + size.width, before.begin() + row);
        ASSERT_TRUE(same || written[static_cast<std::size_t>(y)]) << "row " << y << " changed unmarked";
      }
      EXPECT_LT(std::count(written.begin(), written.end(), 1), size.height / 2) << "only the changed rows' share";
    }
  }
}

// Each window pixel is the average of the emulated pixels it covers, weighted by how much of
// it each covers (to within the rounding of weights to 1/256 in two passes).
TEST(SharpScaler, WindowPixelsAverageWhatTheyCover) {
  std::mt19937 random(11);
  Picture picture = random_picture(320, 200, random);
  for (auto [width, height] : {std::pair{960, 720}, std::pair{1001, 537}, std::pair{333, 250}}) {
    std::vector<std::uint32_t> out = scaled_whole(picture, width, height);
    int worst = 0;
    for (int y = 0; y < height; y += 7) {
      for (int x = 0; x < width; x += 5) {
        double sum[3] = {0, 0, 0};
        double x0 = x * 320.0 / width, x1 = (x + 1) * 320.0 / width, y0 = y * 200.0 / height, y1 = (y + 1) * 200.0 / height;
        for (int sy = static_cast<int>(y0); sy < y1 && sy < 200; ++sy) {
          double cover_y = std::min<double>(y1, sy + 1) - std::max<double>(y0, sy);
          for (int sx = static_cast<int>(x0); sx < x1 && sx < 320; ++sx) {
            double cover = cover_y * (std::min<double>(x1, sx + 1) - std::max<double>(x0, sx));
            for (int c = 0; c < 3; ++c) sum[c] += cover * picture.rgb[(static_cast<std::size_t>(sy) * 320 + sx) * 3 + c];
          }
        }
        std::uint32_t p = out[static_cast<std::size_t>(y) * width + x];
        int got[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
        for (int c = 0; c < 3; ++c) {
          int want = static_cast<int>(sum[c] / ((x1 - x0) * (y1 - y0)));
          worst = std::max(worst, std::abs(got[c] - want));
        }
      }
    }
    EXPECT_LE(worst, 3) << width << "x" << height;
  }
}

// Pixels keep their size: a one-pixel checkerboard blown up to 960x720 has every window
// pixel either a whole emulated pixel's colour or, on the boundaries, a blend of two.
TEST(SharpScaler, EdgesStayHard) {
  Picture picture;
  picture.width = 320;
  picture.height = 200;
  picture.rgb.assign(320 * 200 * 3, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if ((x + y) % 2 == 0) std::fill_n(&picture.rgb[(static_cast<std::size_t>(y) * 320 + x) * 3], 3, 255);
    }
  }
  std::vector<std::uint32_t> out = scaled_whole(picture, 960, 720);
  int pure = 0;
  for (std::uint32_t p : out) pure += p == 0 || p == 0xFFFFFF;
  EXPECT_GT(pure, 960 * 720 * 7 / 10);  // 3 of every 3.6 rows lie inside one emulated row
}

}  // namespace
}  // namespace trelloquin
