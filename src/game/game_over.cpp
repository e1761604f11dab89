// game_over, show_credits and credits_pause.
#include "game/game_over.h"

#include <cstring>

#include "flow/main_loop.h"
#include "game/game_loop.h"
#include "graphics/modes.h"
#include "graphics/palette.h"
#include "graphics/sprites.h"
#include "graphics/text.h"
#include "platform/pc.h"
#include "timing/delay.h"
#include "timing/speaker.h"

namespace trelloquin {

namespace {

// Each fade step in the credits pauses delay_unit / 3, a third of what a speed of 1 would give.
constexpr std::int16_t kCreditsSpeed = 3;
constexpr std::int16_t kCreditsPictureY = 62;
constexpr std::int16_t kCaptionY = 153;

// Up to two character pictures and a caption; a slot of -1 draws nothing and leaves its x unused.
struct CreditPage {
  int slots[2];  // SpriteBank slots shown, -1 for none
  std::int16_t x[2];
  const char* caption;
};

constexpr CreditPage kCreditPages[6] = {
    {{0, 4}, {90, 150}, "Tobias Venmark"},  {{1, 7}, {90, 150}, "Nils Orvan"},
    {{2, -1}, {120, 0}, "Rosalind Faveux"}, {{3, -1}, {120, 0}, "Garth Orvan"},
    {{5, -1}, {120, 0}, "Ulf Pettigrove"},  {{6, -1}, {120, 0}, "Benedikt Halloc"},
};

// Every credits text stands centred on x = 152.
std::int16_t centred_x(const char* text) { return static_cast<std::int16_t>(152 - 4 * std::strlen(text)); }

}  // namespace

void game_over() {
  game_running = 0;
  // letters in index 0 outlined in white at their four diagonal neighbours
  draw_text(125, 97, 255, "GAME OVER");
  draw_text(123, 97, 255, "GAME OVER");
  draw_text(123, 95, 255, "GAME OVER");
  draw_text(125, 95, 255, "GAME OVER");
  draw_text(124, 96, 0, "GAME OVER");
  speaker_off();
  // Nine 8-pixel letters drawn from x 123 to 125 cover columns 123-196 and rows 95-104; the
  // 11-row, 75-column capture around them takes 827 bytes with its header.
  SpriteImage banner = near_pointer(kBannerScratchOffset);
  get_image(banner, 122, 94, 11, 75);
  // Empties the key buffer so a key left over from the game does not end this screen at once.
  while (poll_key() != 0) {}
  std::int16_t x = 123, y = 95, dx = 1, dy = 1;
  int key;
  // The banner bounces at 45 degrees and nothing erases it: it leaves a trail, as it always did.
  while ((key = poll_key()) == 0) {
    x = static_cast<std::int16_t>(x + dx);
    // Reversing only past 244 or 188 lets the banner reach x 245 or y 189, where its 75 columns
    // end at 319 and its 11 rows at 199.
    if (x > 244 || x < 1) dx = static_cast<std::int16_t>(-dx);
    y = static_cast<std::int16_t>(y + dy);
    if (y > 188 || y < 1) dy = static_cast<std::int16_t>(-dy);
    put_image(banner, x, y);
    delay(delay_unit);
    // 511 is kOpaque plus 255; the prompt is redrawn each frame because the banner's trail crosses
    // its row.
    draw_text(0, 190, 511, "('?' for credits, any other key to exit)");
  }
  if (key == 27) quit_program();
  if (key == '?') show_credits();
}

void credits_pause() {
  // The 22 letters give x = 152 - 88 = 64; the page is drawn while the registers are black and
  // shows only as fade_in runs.
  draw_text(centred_x("Press any key to go on"), 190, 250, "Press any key to go on");
  fade_in(kCreditsSpeed);
  while (poll_key() == 0) {}
  fade_out(kCreditsSpeed);
  clear_screen();
}

void show_credits() {
  fade_out(kCreditsSpeed);
  clear_screen();
  // Sets each slot's height byte to 75 so every picture draws whole, whatever height it last held.
  for (int slot = 0; slot < 8; ++slot) sprite_slot(slot)[0] = static_cast<std::uint8_t>(kBoxHeight);
  for (const CreditPage& page : kCreditPages) {
    for (int i = 0; i < 2; ++i) {
      if (page.slots[i] >= 0) put_image(sprite_slot(page.slots[i]), page.x[i], kCreditsPictureY);
    }
    draw_text(centred_x(page.caption), kCaptionY, 255, page.caption);
    credits_pause();
  }
  const char* name = "Jonah Hollowmere";
  const char* notice = "(C) 1995. All rights reserved.";
  draw_text(24, 92, 255, "Concept, design & programming by");
  draw_text(centred_x(name), 100, 255, name);
  draw_text(centred_x(notice), 140, 255, notice);
  credits_pause();
}

}  // namespace trelloquin
