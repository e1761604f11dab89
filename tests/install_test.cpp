// What an installed game brings along besides itself: the screenshots its AppStream
// metainfo shows, which are the golden screens of the game at 4:3.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/png_image.h"
#include "support.h"

namespace trelloquin {
namespace {

// docs/screenshots/NAME.png is the golden screen at 1600x1200, as the window's F12 saves
// the 256-colour display. TRELLOQUIN_REGOLD=1 writes them anew.
TEST(Screenshots, AreTheGoldenScreensAtFourByThree) {
  const std::pair<const char*, const char*> shots[] = {
      {"game-miss-colour", "playfield"}, {"lineup-colour", "lineup"}, {"game-over-colour", "game-over"}};
  for (const auto& [golden, name] : shots) {
    Picture screen, expected, committed;
    std::string error;
    ASSERT_TRUE(read_png(testing::source_dir() / "tests" / "golden" / (std::string(golden) + ".png"), screen, &error)) << error;
    ASSERT_EQ(screen.width, 320) << golden;
    expected = scale_picture(screen, 1600, 1200);
    std::filesystem::path file = testing::source_dir() / "docs" / "screenshots" / (std::string(name) + ".png");
    const char* regold = std::getenv("TRELLOQUIN_REGOLD");
    if (regold != nullptr && std::string(regold) == "1") {
      ASSERT_TRUE(write_png(file, expected, &error)) << error;
    }
    ASSERT_TRUE(read_png(file, committed, &error)) << file << ": " << error;
    EXPECT_TRUE(committed.width == 1600 && committed.height == 1200 && committed.rgb == expected.rgb) << file;
  }
}

}  // namespace
}  // namespace trelloquin
