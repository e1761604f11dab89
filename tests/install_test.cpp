// What an installed game brings along besides itself: the screenshots its AppStream
// metainfo shows, which are the golden screens of the game at 4:3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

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

// The window encodes its screenshots in memory for the file writer: the same file as
// write_png's, read back as the picture.
TEST(Screenshots, AreEncodedInMemoryAsWritePngWritesThem) {
  Picture screen;
  std::string error;
  ASSERT_TRUE(read_png(testing::source_dir() / "tests" / "golden" / "lineup-colour.png", screen, &error)) << error;
  Picture shot = scale_picture(screen, 1600, 1200);
  std::string bytes;
  ASSERT_TRUE(encode_png(shot, &bytes, &error)) << error;
  std::filesystem::path file = testing::scratch_dir("encode-png") / "shot.png";
  ASSERT_TRUE(write_png(file, shot, &error)) << error;
  std::ifstream written(file, std::ios::binary);
  std::string on_disk((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, on_disk);
  Picture read;
  ASSERT_TRUE(read_png(file, read, &error)) << error;
  EXPECT_TRUE(read.rgb == shot.rgb);
}

}  // namespace
}  // namespace trelloquin
