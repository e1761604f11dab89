// get_image and put_image: one far copy a row between the data segment and the framebuffer.
#include "graphics/sprites.h"

#include "platform/pc.h"

namespace trelloquin {

// Slot 8 starts at 8 × 4510 = 36080 and ends at 40590, below kBoxScratchOffset at 40960.
SpriteImage sprite_slot(int k) {
  return near_pointer(static_cast<std::uint16_t>(kSpriteBankOffset + k * kSpriteSlotSize));
}

void get_image(SpriteImage image, std::int16_t x, std::int16_t y, std::int16_t height, std::int16_t width) {
  image[0] = static_cast<std::uint8_t>(height);  // the requested height, before clipping
  if (display.video_mode == 6) {
    // A mode-6 byte holds four of the picture's 320 columns, so x 122 becomes byte 30 and width 75
    // becomes 18.
    x = static_cast<std::int16_t>(static_cast<std::uint16_t>(x) / 4);
    width = static_cast<std::int16_t>(static_cast<std::uint16_t>(width) / 4);
  } else if (display.video_mode != 0x13) {
    // In text modes only the height byte is written.
    return;
  }
  image[1] = static_cast<std::uint8_t>(width);
  // bottom clip first, then top clip, both with the caller's y
  if (y + height > display.last_row) height = static_cast<std::int16_t>(display.last_row - y + 1);
  std::uint16_t destination = static_cast<std::uint16_t>(near_offset(image) + 2);
  // Rows above the screen keep their place in the image: y = -3 skips three rows of the
  // destination and copies height - 3.
  if (y < 0) {
    destination = static_cast<std::uint16_t>(destination + (-y) * width);
    height = static_cast<std::int16_t>(height + y);
    y = 0;
  }
  for (std::int16_t i = 0; i < height; ++i) {
    copy_far_bytes(static_cast<std::uint16_t>(width),
                   FarPtr{display.framebuffer_segment, static_cast<std::uint16_t>(display.row_table[y + i] + x)},
                   FarPtr{data_segment(), destination});
    destination = static_cast<std::uint16_t>(destination + width);
  }
}

void put_image(const std::uint8_t* image, std::int16_t x, std::int16_t y) {
  std::int16_t height = image[0];
  // The stored width already counts framebuffer bytes, so only x is converted below.
  std::int16_t width = image[1];
  std::uint16_t source = static_cast<std::uint16_t>(near_offset(image) + 2);
  if (y + height > display.last_row) height = static_cast<std::int16_t>(display.last_row - y + 1);
  // The clips mirror get_image, so an image captured partly off the top draws back with the same
  // rows at the same y.
  if (y < 0) {
    source = static_cast<std::uint16_t>(source + (-y) * width);
    height = static_cast<std::int16_t>(height + y);
    y = 0;
  }
  if (display.video_mode == 6) {
    x = static_cast<std::int16_t>(static_cast<std::uint16_t>(x) / 4);
  } else if (display.video_mode != 0x13) {
    // Text modes draw nothing.
    return;
  }
  for (std::int16_t i = 0; i < height; ++i) {
    copy_far_bytes(static_cast<std::uint16_t>(width), FarPtr{data_segment(), source},
                   FarPtr{display.framebuffer_segment, static_cast<std::uint16_t>(display.row_table[y + i] + x)});
    source = static_cast<std::uint16_t>(source + width);
  }
}

}  // namespace trelloquin
