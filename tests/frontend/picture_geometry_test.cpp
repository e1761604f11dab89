// The picture's geometry, the same in the window, its screenshots and the page.
#include "frontend/picture_geometry.h"

#include <gtest/gtest.h>

namespace trelloquin {
namespace {

TEST(PictureGeometry, TheFrameIsTheLargest4To3CentredInTheArea) {
  struct Case {
    int width, height;
    Frame frame;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},
      {1000, 500, {167, 0, 666, 500}},  // wide: bars left and right
      {500, 1000, {0, 312, 500, 375}},  // tall: bars above and below
      {641, 480, {0, 0, 640, 480}},  // the odd pixel to the right
      {3, 2, {0, 0, 2, 2}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Frame frame = frame_in(c.width, c.height);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(frame.x, c.frame.x);
    EXPECT_EQ(frame.y, c.frame.y);
    EXPECT_EQ(frame.width, c.frame.width);
    EXPECT_EQ(frame.height, c.frame.height);
  }
}

TEST(PictureGeometry, EnlargementIsTheSmallestWholeFactorThatCoversTheFrame) {
  struct Case {
    int source, target, factor;
  };
  const Case cases[] = {
      {320, 960, 3}, {320, 961, 4}, {200, 720, 4}, {640, 960, 2}, {320, 100, 1}, {320, 0, 1},
      {200, 100'000, kMaxEnlargement}, {0, 720, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(enlargement(c.source, c.target), c.factor) << c.source << " to " << c.target;
}

TEST(PictureGeometry, ScreenshotsAre4To3ByWholeFactors) {
  EXPECT_EQ(screenshot_size(320, 200).width, 1600);
  EXPECT_EQ(screenshot_size(320, 200).height, 1200);
  EXPECT_EQ(screenshot_size(640, 200).width, 3200);
  EXPECT_EQ(screenshot_size(640, 200).height, 2400);
}

}  // namespace
}  // namespace trelloquin
