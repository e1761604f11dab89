// Sprite images: rectangular blocks of framebuffer bytes captured from the screen and drawn
// back, with top and bottom clipping only. An image is a height byte, a width byte (in
// framebuffer bytes) and the rows. Images live in the program's data segment.
#pragma once

#include <cstdint>

namespace trelloquin {

constexpr int kSpriteSlotSize = 4510;  // one SpriteBank slot (a 75x60 capture takes 4502)
constexpr int kSpriteSlots = 9;  // 0-3 villains, 4-7 bystanders, 8 the blank image
constexpr int kBlankSlot = 8;
// Places in the data segment: the SpriteBank, then the scratch images of the game.
constexpr std::uint16_t kSpriteBankOffset = 0x0000;
constexpr std::uint16_t kBoxScratchOffset = 0xA000;  // 4510 bytes: a captured box
constexpr std::uint16_t kBannerScratchOffset = 0xB200;  // 830 bytes: the GAME OVER banner

using SpriteImage = std::uint8_t*;

SpriteImage sprite_slot(int k);  // SpriteBank slot k

// Captures the block with top-left corner (x, y) into image and writes its header.
void get_image(SpriteImage image, std::int16_t x, std::int16_t y, std::int16_t height, std::int16_t width);
// Draws image with its top-left corner at (x, y).
void put_image(const std::uint8_t* image, std::int16_t x, std::int16_t y);

}  // namespace trelloquin
