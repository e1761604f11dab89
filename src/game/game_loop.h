// The game itself: five boxes, characters rising into them at random, the number keys as
// shots, the score and the speed that follows it. Feedback is in feedback.h, the end of a
// game in game_over.h.
#pragma once

#include <cstdint>

namespace trelloquin {

constexpr int kBoxes = 5;
constexpr std::int16_t kBoxTop = 62;  // first row of every box's picture area
constexpr std::int16_t kBoxFloor = 137;  // the row under a box: characters rise from behind it
constexpr std::int16_t kBoxHeight = 75;
constexpr std::int16_t kBoxWidth = 60;
constexpr std::int16_t kScoreLimit = 32767;  // the score stops here instead of wrapping
constexpr int kForcedSpawnFrames = 100;  // frames after which a spawn is always attempted

struct BoxState {
  std::int16_t height;  // rows of the character that show, 0-75; 0: placed, not drawn yet
  std::int16_t occupant;  // SpriteBank slot 0-7 of the character, -1 when empty
  std::int16_t clear_pending;  // 1: shot this frame, blanked at the end of the frame
};

extern BoxState boxes[kBoxes];
extern std::int16_t miss_count;  // misses of this game
extern std::int16_t rise_step;  // rows a character rises per frame
extern std::int16_t box_delay;  // clock readings waited after each box step
extern std::int16_t game_running;  // cleared by Esc and by game_over
extern bool game_in_progress;  // play_game is running (for the harness's state log)

inline std::int16_t box_left(int b) { return static_cast<std::int16_t>(63 * b + 2); }

void play_game();
void add_score(std::int16_t points);  // raises score, holding it at kScoreLimit
void clear_game_state();

}  // namespace trelloquin
