// Scripted games on the headless machine. The pictures are made here: every character is
// a block of its own colours (slot k's row r has index 20 + 20k + r / 8) and every box of
// the playfield is white, so what the game draws can be read back pixel by pixel. A test's
// player watches the game at each keyboard poll and types, as a person at the keyboard would;
// a few tests also set up a situation (a miss count, a score) to reach a rare moment at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "flow/main_loop.h"
#include "game/game_loop.h"
#include "graphics/sprites.h"
#include "platform/pc.h"
#include "support.h"
#include "timing/delay.h"

namespace trelloquin {
namespace {

constexpr std::uint8_t kWhite = 255;

int slot_colour(int slot, int row) { return 20 + 20 * slot + row / 8; }

std::filesystem::path synthetic_pictures() {
  static std::filesystem::path dir;
  if (!dir.empty()) return dir;
  dir = testing::scratch_dir("game-pictures");
  testing::Bmp all;
  for (int i = 0; i < 256; ++i) all.palette[i][0] = all.palette[i][1] = all.palette[i][2] = static_cast<std::uint8_t>(i);
  for (int slot = 0; slot < 8; ++slot) {
    int x0 = (slot % 4) * 80, y0 = (slot / 4) * 100;
    for (int r = 0; r < 75; ++r) {
      for (int x = 0; x < 60; ++x) all.pixels[y0 + r][x0 + x] = static_cast<std::uint8_t>(slot_colour(slot, r));
    }
  }
  testing::write_bmp(dir / "all.bmp", all);
  testing::Bmp screen;
  for (int y = 0; y < 200; ++y) std::fill(screen.pixels[y], screen.pixels[y] + 320, 7);
  for (int b = 0; b < 5; ++b) {
    for (int y = 62; y <= 136; ++y) std::fill(screen.pixels[y] + box_left(b), screen.pixels[y] + box_left(b) + 60, kWhite);
  }
  testing::write_bmp(dir / "screen.bmp", screen);
  return dir;
}

std::uint8_t pixel13(int x, int y) { return peek_byte(kGraphicsSegment, static_cast<std::uint16_t>(y * 320 + x)); }

// Every pixel of box b has this colour.
bool box_is(int b, int colour) {
  for (int y = kBoxTop; y < kBoxFloor; ++y) {
    for (int x = box_left(b); x < box_left(b) + kBoxWidth; ++x) {
      if (pixel13(x, y) != colour) return false;
    }
  }
  return true;
}

// A game driven from the keyboard polls. `poll` is the index of the poll within the
// current game (frame poll / 5 + 1, box poll % 5), or -1 outside a game.
class GameTest : public ::testing::Test {
 protected:
  struct View {
    EmuTime now;
    int poll;
    int game;  // 1 for the first game of the run
  };
  using Player = std::function<void(const View&)>;

  HeadlessResult play(Player player, std::vector<std::string> arguments = {},
                      std::uint32_t speed = kDefaultReadingsPerSecond) {
    HeadlessConfig config;
    config.readings_per_second = speed;
    config.directory = synthetic_pictures();
    config.arguments = std::move(arguments);
    config.until_ms = 600'000;
    int poll = -1, game = 0;
    EmuTime next_wait_key = 0;
    config.poll_observer = [&](EmuTime now) {
      if (game_in_progress) {
        if (poll < 0) ++game;
        ++poll;
      } else {
        poll = -1;
      }
      View view{now, poll, game};
      player(view);
      // on the title and the line-up, go on after a moment
      if (!game_in_progress && pc_keys_waiting() == 0 && now >= next_wait_key && auto_start_) {
        pc_type_key(KeyStroke{' ', scan::kSpace});
        next_wait_key = now + pc_time_at_ms(300);
      }
    };
    return run_headless(config);
  }
  static void type(char ch) { pc_type_key(KeyStroke{static_cast<std::uint8_t>(ch), 0}); }
  static void stop() { throw MachineHalt{kHaltStatus}; }
  static int box_of(bool villain, int min_height) {
    for (int b = 0; b < kBoxes; ++b) {
      const BoxState& box = boxes[b];
      if (box.occupant >= 0 && (box.occupant < 4) == villain && box.height >= min_height) return b;
    }
    return -1;
  }
  static int sound_lines_from(const HeadlessResult& result, std::uint64_t ms, const std::string& text) {
    int count = 0;
    for (const std::string& line : result.sound_log) {
      std::uint64_t at = std::stoull(line);
      if (at >= ms && line.substr(line.find(' ') + 1) == text) ++count;
    }
    return count;
  }
  bool auto_start_ = true;

  // The first character of a kind seen at min_height or more, shot at once.
  struct Shot {
    bool villain;
    int box = -1, slot = -1, poll = -1, score_before = 0, misses_before = 0;
    std::uint64_t ms = 0;
    // Shoots when such a character shows; true once the shot has been typed.
    bool take(const View& v, int min_height) {
      if (box >= 0) return true;
      score_before = score;
      misses_before = miss_count;
      box = box_of(villain, min_height);
      if (box < 0) return false;
      slot = boxes[box].occupant;
      poll = v.poll;
      ms = pc_milliseconds(v.now);
      type(static_cast<char>('1' + box));
      return false;
    }
  };
};

TEST_F(GameTest, FirstCharacterIsPlacedByFrame100AndDrawnTheFrameAfter) {
  int placed_at = -1, box = -1;
  play([&](const View& v) {
    if (v.poll < 0) return;
    if (placed_at < 0) {
      for (int b = 0; b < kBoxes; ++b) {
        if (boxes[b].occupant >= 0) {
          placed_at = v.poll;
          box = b;
        }
      }
      return;
    }
    if (v.poll == placed_at + box) {  // that box's step of the same frame has just drawn it
      int slot = boxes[box].occupant;
      EXPECT_EQ(boxes[box].height, 1);
      EXPECT_EQ(pixel13(box_left(box), 136), slot_colour(slot, 0));
      EXPECT_EQ(pixel13(box_left(box) + 59, 136), slot_colour(slot, 0));
      EXPECT_EQ(pixel13(box_left(box), 135), kWhite);
      stop();
    }
  });
  ASSERT_GE(placed_at, 0);
  EXPECT_LE(placed_at, 500);  // frame 101, box 0: placed at the end of frame 100
  EXPECT_EQ(placed_at % 5, box == 0 ? 0 : placed_at % 5);
  EXPECT_EQ(delay_unit, 666);
  EXPECT_EQ(box_delay, 133);
}

TEST_F(GameTest, ShootingAVillainScoresAndInvertsItUntilTheFrameEnds) {
  Shot shot{true};
  const int& shot_box = shot.box;
  HeadlessResult result = play([&](const View& v) {
    if (v.poll < 0 || !shot.take(v, 10)) return;
    int slot = shot.slot, shot_poll = shot.poll;
    if (v.poll == shot_poll + 1) {
      EXPECT_EQ(score, shot.score_before + 20);
      EXPECT_EQ(boxes[shot_box].occupant, -1);
      // the whole villain, however far it had risen, in complementary colours
      EXPECT_EQ(pixel13(box_left(shot_box) + 3, kBoxTop), 255 - slot_colour(slot, 0));
      EXPECT_EQ(pixel13(box_left(shot_box) + 3, 136), 255 - slot_colour(slot, 74));
    }
    if (v.poll > shot_poll && v.poll % 5 == 0) {  // the next frame has begun
      EXPECT_TRUE(box_is(shot_box, kWhite));
      EXPECT_EQ(boxes[shot_box].clear_pending, 0);
      stop();
    }
  });
  ASSERT_GE(shot_box, 0);
  EXPECT_EQ(miss_count, shot.misses_before);
  EXPECT_EQ(sound_lines_from(result, shot.ms, "on 2651.5"), 1);
}

TEST_F(GameTest, ShootingABystanderFlashesNoFiveTimesAndCountsAMiss) {
  Shot shot{false};
  const int& shot_box = shot.box;
  const std::uint64_t& shot_ms = shot.ms;
  HeadlessResult result = play([&](const View& v) {
    if (v.poll < 0 || !shot.take(v, 10)) return;
    int slot = shot.slot;
    if (v.poll == shot.poll + 1) {
      EXPECT_EQ(miss_count, shot.misses_before + 1);
      EXPECT_EQ(score, shot.score_before);
      // back in its own colours, with the word over it, until the frame ends
      EXPECT_EQ(pixel13(box_left(shot_box) + 3, kBoxTop), slot_colour(slot, 0));
      EXPECT_EQ(pixel13(box_left(shot_box) + 3, 136), slot_colour(slot, 74));
      int white = 0;
      for (int x = box_left(shot_box); x < box_left(shot_box) + kBoxWidth; ++x) {
        for (int y = 95; y < 103; ++y) white += pixel13(x, y) == kWhite;
      }
      EXPECT_GT(white, 20);  // "NO!"
      // the tally mark "X" in index 0 on the panel, 16 pixels on for each miss
      bool inked = false;
      int mark_x = 16 * miss_count + 56;
      for (int y = 166; y < 174; ++y) {
        for (int x = mark_x; x < mark_x + 8; ++x) inked |= pixel13(x, y) == 0;
      }
      EXPECT_TRUE(inked);
      stop();
    }
  });
  ASSERT_GE(shot_box, 0);
  EXPECT_EQ(sound_lines_from(result, shot_ms, "on 2651.5"), 1);
  EXPECT_EQ(sound_lines_from(result, shot_ms, "on 220.0"), 5);
  EXPECT_EQ(sound_lines_from(result, shot_ms, "off"), 5);
  // one animation: five blank phases and five beeps of 15 ticks
  std::uint64_t last = std::stoull(result.sound_log.back());
  EXPECT_NEAR(static_cast<double>(last - shot_ms), 10 * 15 * 666 / 40.0, 2.0);
}

TEST_F(GameTest, CharactersReachingTheTop) {
  // A villain at the top is a miss and its box is blanked at once; a bystander scores 10.
  int villain_misses = 0, bystander_points = 0;
  std::int16_t last_score = 0, last_misses = 0;
  std::array<std::int16_t, kBoxes> last_occupant{};
  play([&](const View& v) {
    if (v.poll < 0) return;
    if (v.poll > 0) {
      for (int b = 0; b < kBoxes; ++b) {
        if (last_occupant[b] >= 0 && boxes[b].occupant < 0) {
          EXPECT_TRUE(box_is(b, kWhite)) << "box " << b;
          if (last_occupant[b] < 4) {
            EXPECT_EQ(miss_count, last_misses + 1);
            ++villain_misses;
          } else {
            EXPECT_EQ(score, last_score + 10);
            ++bystander_points;
          }
        }
      }
    }
    for (int b = 0; b < kBoxes; ++b) last_occupant[b] = boxes[b].occupant;
    last_score = score;
    last_misses = miss_count;
    if (villain_misses >= 1 && bystander_points >= 1) stop();
    if (miss_count >= 2) stop();
  });
  EXPECT_GE(villain_misses, 1);
  EXPECT_GE(bystander_points, 1);
}

TEST_F(GameTest, ShotAtAnEmptyBoxFromAnotherBoxsStep) {
  // "5" pressed while the pass is at box 0 shoots box 4; boxes 1 to 4 still take their steps.
  std::vector<int> polls_seen;
  HeadlessResult result = play([&](const View& v) {
    if (v.poll < 0) return;
    if (v.poll >= 5 && v.poll <= 10) polls_seen.push_back(v.poll);
    if (v.poll == 5) type('5');
    if (v.poll == 6) {
      EXPECT_TRUE(box_is(4, 0));  // white inverted: index 0
      EXPECT_EQ(boxes[4].clear_pending, 1);
    }
    if (v.poll == 10) {
      EXPECT_TRUE(box_is(4, kWhite));
      EXPECT_EQ(score, 0);
      EXPECT_EQ(miss_count, 0);
      stop();
    }
  });
  EXPECT_EQ(polls_seen, (std::vector<int>{5, 6, 7, 8, 9, 10}));
  ASSERT_GE(result.sound_log.size(), 2u);
  EXPECT_EQ(result.sound_log[result.sound_log.size() - 2].substr(result.sound_log[result.sound_log.size() - 2].find(' ')),
            " on 2651.5");
  EXPECT_EQ(result.sound_log.back().substr(result.sound_log.back().find(' ')), " off");
}

TEST_F(GameTest, EscLetsTheFrameFinish) {
  int last_game_poll = -1, games = 0;
  HeadlessResult result = play([&](const View& v) {
    games = std::max(games, v.game);
    if (v.poll >= 0 && v.game == 1) last_game_poll = v.poll;
    if (v.game == 1 && v.poll == 7) type(27);  // read in box 2's step
    if (v.game == 1 && v.poll == 8) type('5');  // still a shot, in box 3's step
    if (v.game == 1 && v.poll == 9) {
      EXPECT_TRUE(box_is(4, 0));
    }
    if (v.poll < 0 && games == 1 && pc_video_mode() == 3) {
      EXPECT_EQ(game_running, 0);
      stop();
    }
  });
  EXPECT_EQ(last_game_poll, 9);  // boxes 3 and 4 took their steps, then the game ended
  EXPECT_EQ(result.status, kHaltStatus);
}

TEST_F(GameTest, ThirdMissEndsTheGameAndAFourthOnlyAddsAMark) {
  int game_over_polls = 0, polls_after_fourth = 0;
  bool shot_first = false, shot_second = false;
  play([&](const View& v) {
    if (v.poll < 0) {
      if (shot_second) stop();
      return;
    }
    if (v.poll == 5) {
      // two bystanders standing high, and two misses already
      boxes[1] = BoxState{40, 5, 0};
      boxes[3] = BoxState{40, 6, 0};
      miss_count = 2;
    }
    if (v.poll == 6 && !shot_first) {
      type('2');  // box 1, read in box 1's step: the third miss
      shot_first = true;
      return;
    }
    if (shot_second) {
      ++polls_after_fourth;
    } else if (shot_first && !game_running && ++game_over_polls == 100) {
      // the banner is bouncing: leave it, and shoot box 3 in the rest of the frame
      type(' ');
      type('4');
      shot_second = true;
    }
  });
  EXPECT_TRUE(shot_second);
  EXPECT_EQ(miss_count, 4);
  // box 2's step read the shot, boxes 3 and 4 took theirs, and no second game-over screen
  // waited for a key
  EXPECT_EQ(polls_after_fourth, 3);
  bool fourth_mark = false;  // at x 120 on row 166
  for (int y = 166; y < 174; ++y) {
    for (int x = 120; x < 128; ++x) fourth_mark |= pixel13(x, y) == 0;
  }
  EXPECT_TRUE(fourth_mark);
  EXPECT_EQ(game_running, 0);
}

TEST_F(GameTest, RiseStepFollowsTheScore) {
  int shot_box = -1, shot_poll = -1;
  play([&](const View& v) {
    if (v.poll < 0) return;
    if (shot_box < 0) {
      shot_box = box_of(true, 3);
      if (shot_box < 0) return;
      score = 990;
      shot_poll = v.poll;
      type(static_cast<char>('1' + shot_box));
      return;
    }
    if (v.poll == shot_poll + 1) {
      EXPECT_EQ(score, 1010);
      if (shot_box < 4) {
        EXPECT_EQ(rise_step, 1);  // not before the frame's end
      }
    }
    if (v.poll > shot_poll && v.poll % 5 == 0) {
      EXPECT_EQ(rise_step, 2);
      stop();
    }
  });
  ASSERT_GE(shot_box, 0);
}

TEST_F(GameTest, ScoreStopsAtItsLimit) {
  int shot_box = -1;
  play([&](const View& v) {
    if (v.poll < 0) return;
    if (shot_box < 0) {
      shot_box = box_of(true, 3);
      if (shot_box < 0) return;
      score = 32760;
      type(static_cast<char>('1' + shot_box));
      return;
    }
    EXPECT_EQ(score, 32767);
    if (v.poll % 5 == 0) {
      EXPECT_EQ(rise_step, 33);
      stop();
    }
  });
}

TEST_F(GameTest, SevenKeysThroughTheCreditsEscOnlyTurnsAPage) {
  EmuTime over_at = 0;
  int keys_typed = 0;
  bool back_at_title = false;
  HeadlessResult result = play([&](const View& v) {
    if (v.game == 1 && v.poll == 5) {
      boxes[2] = BoxState{40, 4, 0};
      miss_count = 2;
      type('3');
      return;
    }
    if (v.game != 1 || v.poll < 0 || game_running) {
      if (keys_typed == 8 && v.poll < 0 && pc_video_mode() == 3) {
        back_at_title = true;
        stop();
      }
      return;
    }
    if (over_at == 0) over_at = v.now;
    // "?" after half a second, then one key a second: Esc, Space, Esc, ...
    EmuTime due = over_at + pc_time_at_ms(500 + 1000 * static_cast<std::uint64_t>(keys_typed));
    if (keys_typed < 8 && v.now >= due && pc_keys_waiting() == 0) {
      type(keys_typed == 0 ? '?' : (keys_typed % 2 ? 27 : ' '));
      ++keys_typed;
    }
  });
  EXPECT_TRUE(back_at_title);
  EXPECT_EQ(result.stdout_bytes.find("Thanks"), std::string::npos);  // Esc never ended the program
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(sprite_slot(slot)[0], 75);
}

TEST_F(GameTest, HighScoreCarriesToTheNextGameAndTheReport) {
  bool checked_second = false;
  EmuTime second_over = 0;
  HeadlessResult result = play([&](const View& v) {
    if (v.game == 1 && v.poll == 5) {
      score = 150;
      type(27);
    }
    if (v.game == 2 && v.poll == 0) {
      EXPECT_EQ(high_score, 150);
      // "High :" shows 150 in white on black cells at (88, 186)
      EXPECT_EQ(pixel13(88 + 7, 186), 0);
      bool white = false;
      for (int x = 88; x < 112; ++x) white |= pixel13(x, 188) == kWhite;
      EXPECT_TRUE(white);
      checked_second = true;
      score = 70;
      type(27);
    }
    if (v.game == 2 && v.poll < 0) {
      if (second_over == 0) second_over = v.now;
      if (v.now > second_over + pc_time_at_ms(100) && pc_keys_waiting() == 0) type(27);  // at the title
    }
  });
  EXPECT_TRUE(checked_second);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.stdout_bytes.find("\r\nLast score: 70\r\n\r\nSession high score: 150\r\n"), std::string::npos);
}

TEST_F(GameTest, NewBestThenEscOnTheGameOverScreen) {
  int over_polls = 0;
  HeadlessResult result = play([&](const View& v) {
    if (v.game == 1 && v.poll == 5) {
      boxes[2] = BoxState{40, 4, 0};
      miss_count = 2;
      score = 80;
      type('3');
    }
    if (v.game == 1 && v.poll > 5 && !game_running && ++over_polls == 50) type(27);  // the banner bounces
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.stdout_bytes.find("\r\nLast score: 80\r\n\r\nSession high score: 80\r\n"), std::string::npos);
}

TEST_F(GameTest, EscAtTheLineUpReportsThePreviousGame) {
  bool escaped = false;
  HeadlessResult result = play([&](const View& v) {
    if (v.game == 1 && v.poll == 5) {
      score = 40;
      type(27);
    }
    // the second line-up's prompt: graphics mode, no game yet
    if (v.game == 1 && v.poll < 0 && pc_video_mode() == 0x13 && !escaped) {
      pc_type_key(KeyStroke{27, scan::kEsc});
      escaped = true;
    }
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.stdout_bytes.find("Last score: 40\r\n\r\nSession high score: 40\r\n"), std::string::npos);
}

TEST_F(GameTest, SlowMachineWarnsAndWaitsOneReading) {
  play(
      [&](const View& v) {
        if (v.poll != 0) return;
        EXPECT_EQ(delay_unit, 4);
        EXPECT_EQ(box_delay, 1);
        // "* WARNING - Slow Machine *" at text row 4, column 7: its "*" in the first cell
        bool inked = false;
        for (int r = 0; r < 8; ++r) {
          for (int j = 0; j < 8; ++j) inked |= pixel13(7 * 8 + j, 4 * 8 + r) != 7;
        }
        EXPECT_TRUE(inked);
        stop();
      },
      {}, 250);  // 249 readings counted: delay_unit 4
}

}  // namespace
}  // namespace trelloquin

namespace trelloquin {
namespace {

TEST(Autoplay, SoakPastTheScoreLimitWithAStateLog) {
  HeadlessConfig config;
  config.directory = testing::data_dir();
  config.autoplay_ms = 0;
  config.state_log = true;
  config.until_ms = 15 * 60 * 1000;
  HeadlessResult result = run_headless(config);
  EXPECT_EQ(result.status, kHaltStatus);
  ASSERT_FALSE(result.state_log.empty());
  EXPECT_EQ(result.state_log.front().rfind("{\"t\":", 0), 0u) << result.state_log.front();
  EXPECT_NE(result.state_log.front().find(
                ",\"score\":0,\"high\":0,\"misses\":0,\"running\":1,\"rise\":1,\"boxes\":[[-1,0],[-1,0],[-1,0],[-1,0],[-1,0]]}"),
            std::string::npos)
      << result.state_log.front();
  long last_t = -1;
  int last_score = 0;
  for (const std::string& line : result.state_log) {
    long t = std::stol(line.substr(5));
    int line_score = std::stoi(line.substr(line.find("\"score\":") + 8));
    ASSERT_GE(t, last_t) << line;
    ASSERT_GE(line_score, last_score) << line;  // one long game: the score only grows
    ASSERT_LE(line_score, 32767) << line;
    last_t = t;
    last_score = line_score;
  }
  EXPECT_EQ(last_score, 32767);
  EXPECT_EQ(score, 32767);
  EXPECT_EQ(miss_count, 0);  // the automatic player never misses a villain nor shoots a bystander
  EXPECT_EQ(rise_step, 33);
}

}  // namespace
}  // namespace trelloquin
