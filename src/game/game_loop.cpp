// play_game: the start of a game, then frames of five box steps and the end-of-frame work.
#include "game/game_loop.h"

#include "flow/main_loop.h"
#include "game/feedback.h"
#include "graphics/sprites.h"
#include "graphics/text.h"
#include "platform/pc.h"
#include "platform/random.h"
#include "timing/delay.h"
#include "timing/speaker.h"

namespace trelloquin {

BoxState boxes[kBoxes];
std::int16_t miss_count;
std::int16_t rise_step;
std::int16_t box_delay;
std::int16_t game_running;
bool game_in_progress;

namespace {

std::int16_t frames_since_spawn;  // frames since a character last appeared

void start_game() {
  for (BoxState& box : boxes) {
    box.height = 0;
    box.occupant = -1;
  }
  rise_step = 1;
  box_delay = static_cast<std::int16_t>(delay_unit / 5);
  if (box_delay == 0) {
    set_cursor(4, 7);
    write_console("* WARNING - Slow Machine *");
    box_delay = 1;
  }
  score = 0;
  miss_count = 0;
  draw_text(24, 166, 0, "Miss:");
  draw_text(24, 174, 0, "Score:");
  draw_text(24, 186, 0, "High :");
  draw_number(88, 186, 511, high_score);
  game_running = 1;
  frames_since_spawn = 0;
}

// The character in box b rises by rise_step and is drawn; at the top it scores or misses.
void rise(int b) {
  BoxState& box = boxes[b];
  box.height = static_cast<std::int16_t>(box.height + rise_step);
  if (box.height > kBoxHeight) box.height = kBoxHeight;
  SpriteImage image = sprite_slot(box.occupant);
  image[0] = static_cast<std::uint8_t>(box.height);
  put_image(image, box_left(b), static_cast<std::int16_t>(kBoxFloor - box.height));
  tone_on(static_cast<std::int16_t>(8500 - 100 * box.height));  // the pitch climbs as it rises
  if (box.height == kBoxHeight) {
    if (box.occupant >= 4) {
      add_score(10);
    } else {
      show_miss(b);
    }
    put_image(sprite_slot(kBlankSlot), box_left(b), kBoxTop);
    box.occupant = -1;
    speaker_off();
  }
}

// A shot at box s, whichever box the pass is at.
void shoot(int s) {
  BoxState& box = boxes[s];
  tone_on(450);
  if (box.occupant >= 0) {
    SpriteImage image = sprite_slot(box.occupant);
    image[0] = static_cast<std::uint8_t>(kBoxHeight);
    put_image(image, box_left(s), kBoxTop);
  }
  invert_box(s);
  if (box.occupant >= 4) {
    show_wrong_target(s);
  } else if (box.occupant >= 0) {
    add_score(20);
  }
  box.occupant = -1;
  box.clear_pending = 1;
  speaker_off();
}

void box_step(int b) {
  if (boxes[b].occupant >= 0) rise(b);
  delay(box_delay);
  int key = poll_key();
  if (key == 27) {
    game_running = 0;  // the frame still runs to its end
  } else if (key >= '1' && key <= '5') {
    shoot(key - '1');
  }
}

void spawn_rule() {
  int r = next_random();
  // r / (score + 1) < 10, formed wider than 16 bits; at 32767 the sum is 32768 either way
  if (r / (score + 1) < 10 || frames_since_spawn >= kForcedSpawnFrames) {
    int b = next_random() % kBoxes;
    if (boxes[b].occupant < 0) {
      boxes[b].occupant = static_cast<std::int16_t>(next_random() % 8);
      boxes[b].height = 0;
      frames_since_spawn = 0;
    }
  }
}

void end_of_frame() {
  frames_since_spawn = static_cast<std::int16_t>(frames_since_spawn + 1);
  draw_number(88, 176, 511, score);
  rise_step = static_cast<std::int16_t>(score / 1000 + 1);
  for (int b = 0; b < kBoxes; ++b) {
    if (boxes[b].clear_pending) put_image(sprite_slot(kBlankSlot), box_left(b), kBoxTop);
    boxes[b].clear_pending = 0;
  }
  spawn_rule();
}

}  // namespace

void add_score(std::int16_t points) {
  int total = score + points;
  score = static_cast<std::int16_t>(total > kScoreLimit ? kScoreLimit : total);
}

void play_game() {
  game_in_progress = true;
  start_game();
  while (game_running) {
    for (int b = 0; b < kBoxes; ++b) box_step(b);
    end_of_frame();
  }
  game_in_progress = false;
}

void clear_game_state() {
  for (BoxState& box : boxes) box = BoxState{};
  miss_count = 0;
  rise_step = 0;
  box_delay = 0;
  game_running = 0;
  game_in_progress = false;
  frames_since_spawn = 0;
}

}  // namespace trelloquin
