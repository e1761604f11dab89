// invert_box, show_miss and show_wrong_target. While an animation runs the game stands still.
#include "game/feedback.h"

#include "game/game_loop.h"
#include "game/game_over.h"
#include "graphics/sprites.h"
#include "graphics/text.h"
#include "platform/pc.h"
#include "timing/delay.h"
#include "timing/speaker.h"

namespace trelloquin {

namespace {

constexpr std::int16_t kMissTicks = 15;  // each blank phase and each beep: a quarter second
constexpr std::int16_t kMissBeepHz = 220;

SpriteImage box_scratch() { return near_pointer(kBoxScratchOffset); }

// The shared miss animation: the word with its shadow, five flashes with beeps, the tally.
void miss_animation(int b, const char* word, std::int16_t word_x) {
  draw_text(static_cast<std::int16_t>(word_x + 1), 96, 0, word);
  draw_text(word_x, 95, 255, word);
  SpriteImage scratch = box_scratch();
  get_image(scratch, box_left(b), kBoxTop, kBoxHeight, kBoxWidth);
  for (int flash = 0; flash < 5; ++flash) {
    put_image(sprite_slot(kBlankSlot), box_left(b), kBoxTop);
    delay(static_cast<std::int32_t>(kMissTicks) * delay_unit);
    put_image(scratch, box_left(b), kBoxTop);
    beep(kMissBeepHz, kMissTicks);
  }
  miss_count = static_cast<std::int16_t>(miss_count + 1);
  draw_text(static_cast<std::int16_t>(16 * miss_count + 56), 166, 0, "X");
  if (miss_count == 3) game_over();  // only the third: later misses just add marks
}

}  // namespace

void invert_box(int b) {
  SpriteImage scratch = box_scratch();
  get_image(scratch, box_left(b), kBoxTop, kBoxHeight, kBoxWidth);
  int bytes = scratch[0] * scratch[1];
  for (int i = 0; i < bytes; ++i) scratch[2 + i] = static_cast<std::uint8_t>(~scratch[2 + i]);
  put_image(scratch, box_left(b), kBoxTop);
}

void show_miss(int b) { miss_animation(b, "MISS!", static_cast<std::int16_t>(63 * b + 13)); }

void show_wrong_target(int b) {
  invert_box(b);  // undoes the shot's inversion: the bystander in its own colours
  miss_animation(b, "NO!", static_cast<std::int16_t>(63 * b + 21));
}

}  // namespace trelloquin
