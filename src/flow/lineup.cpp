// show_lineup, in the graphics mode the main loop has just set.
#include "flow/lineup.h"

#include <cstring>

#include "flow/main_loop.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/sprites.h"
#include "graphics/text.h"
#include "platform/pc.h"

namespace trelloquin {

namespace {

struct Corner {
  std::int16_t x, y;
};

// villains on the top row of all.bmp, bystanders on the bottom row, 80 by 100 cells
constexpr Corner kCharacterCorners[8] = {{0, 0},   {80, 0},   {160, 0},   {240, 0},
                                         {0, 100}, {80, 100}, {160, 100}, {240, 100}};

}  // namespace

void show_lineup() {
  load_picture("all.bmp");
  fade_in(2);
  for (int slot = 0; slot < 8; ++slot) {
    get_image(sprite_slot(slot), kCharacterCorners[slot].x, kCharacterCorners[slot].y, 75, 60);
  }
  // the blank image: every byte 255, with slot 0's height and width
  std::uint8_t* blank = sprite_slot(kBlankSlot);
  std::memset(blank, 255, kSpriteSlotSize);
  blank[0] = sprite_slot(0)[0];
  blank[1] = sprite_slot(0)[1];
  draw_text(72, 191, 2, "Press any key to begin");
  int key;
  while ((key = poll_key()) == 0) {}
  if (key == 27) quit_program();
  fade_out(2);
  Palette saved;
  std::memcpy(saved, picture_palette, sizeof saved);
  load_picture("screen.bmp");
  std::memcpy(picture_palette, saved, sizeof saved);
  picture_palette[255 * 3 + 0] = picture_palette[255 * 3 + 1] = picture_palette[255 * 3 + 2] = 63;
  fade_in(2);
}

}  // namespace trelloquin
