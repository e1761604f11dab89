// The character line-up and the game's own pictures: the SpriteBank it fills, the palette
// it leaves, its key wait, and the pictures as a player sees them in both displays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "flow/main_loop.h"
#include "frontend/picture_folder.h"
#include "game/game_loop.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/sprites.h"
#include "platform/pc.h"
#include "support.h"

namespace trelloquin {
namespace {

using testing::kTitleMs;

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, so the
// comparisons below fail instead of throwing.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the real pictures through the title and line-up and stops at the game's first poll.
HeadlessResult run_to_game(bool mono, std::filesystem::path dir = testing::data_dir(),
                           std::vector<std::uint64_t> shots = {}) {
  // Space at kTitleMs leaves the title and Space 1.5 s later leaves the line-up. The observer then
  // throws MachineHalt at the first poll where game_in_progress is set, so the result's status is
  // kHaltStatus and the run stops before any play.
  HeadlessConfig config;
  config.directory = dir;
  if (mono) config.arguments = {"c"};
  config.keys = testing::keys({{kTitleMs, "Space"}, {kTitleMs + 1500, "Space"}});
  config.shot_times_ms = std::move(shots);
  config.poll_observer = [](EmuTime) {
    if (game_in_progress) throw MachineHalt{kHaltStatus};
  };
  return run_headless(config);
}

// The generator's path and the output folder are each wrapped in single quotes, so the shell reads
// a path with spaces as one word. 65078 bytes is a 54-byte header, a 256-entry palette of 4 bytes
// (1024), and 320 × 200 one-byte pixels (64000).
TEST(Pictures, GeneratorReproducesTheCommittedFiles) {
  std::filesystem::path out = testing::scratch_dir("art");
  std::string command = std::string("'") + TRELLOQUIN_MAKE_ART + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"all.bmp", "screen.bmp"}) {
    std::vector<std::uint8_t> made = file_bytes(out / name);
    EXPECT_EQ(made.size(), 65078u) << name;
    EXPECT_TRUE(made == file_bytes(testing::data_dir() / name)) << name << " differs from the generator's output";
  }
  // Every committed icon must match the generated file of the same name. The count check also
  // fails if the generator makes files that were never committed.
  for (const char* folder : {"icons", "web", "windows"}) {  // the desktop's icons, the page's, Windows's
    int icons = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing::data_dir() / folder)) {
      std::string name = std::string(folder) + "/" + entry.path().filename().string();
      EXPECT_TRUE(file_bytes(out / name) == file_bytes(entry.path())) << name << " differs from the generator's output";
      ++icons;
    }
    EXPECT_EQ(icons, std::distance(std::filesystem::directory_iterator(out / folder), {})) << folder;
  }
}

// The palette starts at byte 54 and ends at 1078, which is where the pixels begin.
TEST(Pictures, PaletteIsSelfComplementaryWithBlackAndWhiteAtTheEnds) {
  std::vector<std::uint8_t> all = file_bytes(testing::data_dir() / "all.bmp");
  ASSERT_EQ(all.size(), 65078u);
  EXPECT_TRUE(std::equal(all.begin() + 54, all.begin() + 1078, file_bytes(testing::data_dir() / "screen.bmp").begin() + 54));
  // BMP palette entries are stored blue, green, red, reserved, so colour c sits at offset 2 - c.
  // Shifting right by 2 turns 8-bit values into 0..63.
  auto component = [&](int index, int c) { return all[54 + index * 4 + (2 - c)] >> 2; };  // red, green, blue
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(component(0, c), 0);
    EXPECT_EQ(component(255, c), 63);
  }
  // Entry 255 - i is the complement of entry i. For example, a red of 10 in entry 1 requires a red
  // of 53 in entry 254.
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) ASSERT_EQ(component(255 - i, c), 63 - component(i, c)) << "entry " << i;
  }
  // the line-up prompt (2) and the credits prompt (250) are bright; 5 under the prompt dark
  auto level = [&](int i) { return component(i, 0) * 30 / 100 + component(i, 1) * 59 / 100 + component(i, 2) * 11 / 100; };
  // The weights 30/59/11 are applied per channel with integer division, on the 0..63 scale, so 40
  // is about two thirds of full brightness.
  EXPECT_GE(level(2), 40);
  EXPECT_GE(level(250), 40);
  std::vector<std::uint8_t> screen = file_bytes(testing::data_dir() / "screen.bmp");
  // Pixel rows are stored bottom-up, so screen row y sits at file row 199 - y. The five boxes are
  // 63 pixels apart, and each interior spans columns 2..61 of its box: for b = 1, x runs from 65
  // to 124.
  for (int b = 0; b < 5; ++b) {  // every box interior is index 255
    for (int y = 62; y <= 136; ++y) {
      for (int x = 63 * b + 2; x < 63 * b + 62; ++x) ASSERT_EQ(screen[1078 + (199 - y) * 320 + x], 255) << x << "," << y;
    }
  }
}

// Each slot starts with two bytes, height (75) and width, followed by the pixels. The mono run
// only checks that header.
TEST(LineUp, FillsTheSpriteBankFromTheCharacterPicture) {
  std::vector<std::uint8_t> all = file_bytes(testing::data_dir() / "all.bmp");
  for (bool mono : {false, true}) {
    HeadlessResult result = run_to_game(mono);
    ASSERT_EQ(result.status, kHaltStatus);
    int width = mono ? 15 : 60;
    for (int slot = 0; slot < 8; ++slot) {
      const std::uint8_t* image = sprite_slot(slot);
      EXPECT_EQ(image[0], 75);
      EXPECT_EQ(image[1], width);
      if (mono) continue;
      // Characters sit in all.bmp in a grid of 4 columns 80 pixels apart and 2 rows 100 pixels
      // apart. Slot 5 therefore starts at x0 = 80, y0 = 100, and its 75 rows of 60 pixels are
      // copied from there.
      int x0 = (slot % 4) * 80, y0 = (slot / 4) * 100;
      for (int r = 0; r < 75; ++r) {
        for (int x = 0; x < 60; ++x) {
          ASSERT_EQ(image[2 + r * 60 + x], all[1078 + (199 - (y0 + r)) * 320 + x0 + x]) << slot << ": " << x << "," << r;
        }
      }
    }
    // The blank slot has the same header, and every pixel after it is 255, the palette's white.
    const std::uint8_t* blank = sprite_slot(kBlankSlot);
    EXPECT_EQ(blank[0], 75);
    EXPECT_EQ(blank[1], width);
    for (int i = 2; i < kSpriteSlotSize; ++i) ASSERT_EQ(blank[i], 255) << i;
  }
}

TEST(LineUp, PlayfieldShowsThroughTheCharactersPaletteWithWhiteAt255) {
  // a playfield whose own palette is all red still shows in the characters' colours
  std::filesystem::path dir = testing::scratch_dir("other-palette");
  std::filesystem::copy_file(testing::data_dir() / "all.bmp", dir / "all.bmp");
  std::vector<std::uint8_t> screen = file_bytes(testing::data_dir() / "screen.bmp");
  // In BMP order, blue and green are zeroed and red set to 200, which makes every playfield entry
  // the same red.
  for (int i = 0; i < 256; ++i) {
    screen[54 + 4 * i] = 0;
    screen[54 + 4 * i + 1] = 0;
    screen[54 + 4 * i + 2] = 200;
  }
  std::ofstream(dir / "screen.bmp", std::ios::binary).write(reinterpret_cast<const char*>(screen.data()), 65078);
  run_to_game(false, dir);
  std::vector<std::uint8_t> all = file_bytes(dir / "all.bmp");
  // Entries 0..254 of the loaded palette and the DAC both equal all.bmp's entries scaled to 0..63,
  // showing that the playfield's own red palette is ignored. Entry 255 is checked on its own
  // below.
  for (int i = 0; i < 255; ++i) {
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(picture_palette[i * 3 + c], all[54 + i * 4 + (2 - c)] >> 2) << i;
      ASSERT_EQ(pc_dac()[i * 3 + c], picture_palette[i * 3 + c]) << i;
    }
  }
  for (int c = 0; c < 3; ++c) EXPECT_EQ(pc_dac()[255 * 3 + c], 63);
}

TEST(LineUp, KeyTypedDuringTheFadeInEndsTheWaitAtOnce) {
  int prompt_polls = 0;
  HeadlessConfig config;
  config.directory = testing::data_dir();
  // No second Space is typed, so only the early "x" can end the line-up's wait.
  config.keys = testing::keys({{kTitleMs, "Space"}, {kTitleMs + 100, "x"}});
  config.poll_observer = [&](EmuTime) {
    if (game_in_progress) throw MachineHalt{kHaltStatus};
    // Polls seen in mode 0x13 before the game starts are counted. Exactly one means the waiting
    // loop found the key at its first poll.
    if (pc_video_mode() == 0x13) ++prompt_polls;
  };
  EXPECT_EQ(run_headless(config).status, kHaltStatus);
  EXPECT_EQ(prompt_polls, 1);
}

TEST(LineUp, APictureRemovedDuringTheRunEndsTheProgramAtTheNextLineUp) {
  std::filesystem::path dir = testing::scratch_dir("removed");
  for (const char* name : {"all.bmp", "screen.bmp"}) std::filesystem::copy_file(testing::data_dir() / name, dir / name);
  bool removed = false;
  HeadlessConfig config;
  config.directory = dir;
  config.keys = testing::keys({{kTitleMs, "Space"}, {kTitleMs + 1500, "Space"}});
  config.until_ms = 60'000;
  EmuTime ended = 0;
  // Once the first game starts, screen.bmp is deleted and Esc returns to the title. The time the
  // game ended is recorded once.
  config.poll_observer = [&](EmuTime now) {
    if (game_in_progress && !removed) {
      std::filesystem::remove(dir / "screen.bmp");
      removed = true;
      pc_type_key(KeyStroke{27, scan::kEsc});  // end the game: back to the title
    }
    if (removed && !game_in_progress && ended == 0) ended = now;
    // From 500 ms after the end, Space is typed only while the key buffer is empty, so the keys
    // never pile up. The next line-up then fails to open the picture, giving status 5.
    if (ended != 0 && now > ended + pc_time_at_ms(500) && pc_keys_waiting() == 0) {
      pc_type_key(KeyStroke{' ', scan::kSpace});  // the title, then the line-up
    }
  };
  HeadlessResult result = run_headless(config);
  EXPECT_TRUE(removed);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.stdout_bytes, "\r\nInitializing...\r\ncannot open");
}

// Picture names are found whatever their letter case, as DOS found them: of names that
// differ only in case, the exact one, else the first in byte order. Each candidate all.bmp
// carries its own mark in colour 100, which shows which one the line-up loaded.
TEST(Pictures, NamesAreFoundWhateverTheirCase) {
  struct Case {
    // Writing is done in list order, and copy k carries red value k + 1.
    std::vector<std::string> characters;  // names of all.bmp's copies, the first marked 1
    const char* playfield;
    int chosen;  // 1-based index of the copy that is loaded
  };
  // Byte order puts uppercase first. In the last case, "ALL.BMP" sorts before "All.bmp" ('L' 0x4C
  // < 'l' 0x6C), and both sort before "aLL.bmp" ('A' < 'a'), so copy 3 is chosen. In the third
  // case the exact "all.bmp" (copy 2) wins.
  const Case cases[] = {
      {{"ALL.BMP"}, "SCREEN.BMP", 1},
      {{"All.Bmp"}, "Screen.Bmp", 1},
      {{"ALL.BMP", "all.bmp"}, "screen.bmp", 2},
      {{"aLL.bmp", "All.bmp", "ALL.BMP"}, "screen.bmp", 3},
  };
  std::vector<std::uint8_t> all = file_bytes(testing::data_dir() / "all.bmp");
  for (const Case& c : cases) {
    std::filesystem::path dir = testing::scratch_dir("case");
    std::filesystem::create_directory(dir / "aLl.bMp");  // a folder of the name never counts
    for (std::size_t k = 0; k < c.characters.size(); ++k) {
      // Red of entry 100 is at byte 54 + 400 + 2. Storing (k + 1) << 2 reads back as k + 1 after
      // the scaling to 0..63, which is what picture_palette[300] holds.
      all[54 + 100 * 4 + 2] = static_cast<std::uint8_t>((k + 1) << 2);  // red of colour 100
      std::ofstream(dir / c.characters[k], std::ios::binary).write(reinterpret_cast<const char*>(all.data()), 65078);
    }
    std::filesystem::copy_file(testing::data_dir() / "screen.bmp", dir / c.playfield);
    EXPECT_EQ(run_to_game(false, dir).status, kHaltStatus) << c.characters[0];
    EXPECT_EQ(picture_palette[100 * 3], c.chosen) << c.characters[0];
  }
}

TEST(Pictures, FolderIsTheNamedOneElseTheCurrentOneElseTheInstalledOne) {
  std::filesystem::path root = testing::scratch_dir("folders");
  // Files contain only "x": choosing a folder looks only at which names exist, not at their
  // contents.
  auto folder = [&](const char* name, std::vector<const char*> files) {
    std::filesystem::create_directories(root / name);
    for (const char* file : files) std::ofstream(root / name / file) << "x";
    return root / name;
  };
  std::filesystem::path both = folder("both", {"ALL.BMP", "screen.bmp"}), half = folder("half", {"all.bmp"});
  std::filesystem::path empty = folder("empty", {}), installed = folder("installed", {"all.bmp", "screen.bmp"});
  struct Case {
    const char* named;
    std::filesystem::path current, expected;
    bool problem;
  };
  // An unset or empty name uses the current folder when it holds both pictures. Otherwise the
  // first candidate holding both is used, skipping root/missing. A named folder is always
  // returned, and a problem is reported when it lacks the pictures or does not exist.
  const Case cases[] = {
      {nullptr, both, both, false},          {"", both, both, false},
      {nullptr, half, installed, false},     {nullptr, empty, installed, false},
      {both.c_str(), empty, both, false},    {empty.c_str(), both, empty, true},
      {"/no/such/folder", both, "/no/such/folder", true},
  };
  for (const Case& c : cases) {
    PictureFolder chosen = choose_picture_folder(c.named, c.current, {root / "missing", installed});
    EXPECT_EQ(chosen.path, c.expected) << (c.named ? c.named : "(unset)") << " in " << c.current;
    EXPECT_EQ(chosen.problem.empty(), !c.problem) << chosen.problem;
  }
  EXPECT_EQ(choose_picture_folder(nullptr, empty, {root / "missing"}).path, empty);  // nowhere: "cannot open"
}

TEST(LineUp, GoldenPicturesInBothDisplays) {
  for (bool mono : {false, true}) {
    // The first shot falls during the line-up, before the second Space at +1500. The second shot
    // falls 1.3 s after it, on the playfield.
    HeadlessResult result = run_to_game(mono, testing::data_dir(), {kTitleMs + 1400, kTitleMs + 1500 + 1300});
    std::string display = mono ? "mono" : "colour";
    testing::expect_golden(result.shots[0].picture, "lineup-" + display);
    testing::expect_golden(result.shots[1].picture, "playfield-" + display);
  }
}

}  // namespace
}  // namespace trelloquin

namespace trelloquin {
namespace {

// A whole game with the real pictures: the first villain shot, the rest left to reach the
// top, the game-over banner, then the credits. Pictures of its moments and its sound log.
struct Moments {
  // The four pictures are rendered from inside the poll observer at chosen moments. result also
  // holds the sound log and any timed shot.
  Picture rising, inverted, banner, credits;
  HeadlessResult result;
};

Moments play_moments(bool mono, std::optional<std::uint64_t> extra_shot_ms) {
  Moments moments;
  // The three flags and the poll count hand the observer from one moment to the next across polls:
  // shot fired, inverted due, credits asked.
  bool shot = false, inverted_due = false, asked_credits = false;
  int over_polls = 0;
  HeadlessConfig config;
  config.directory = testing::data_dir();
  if (mono) config.arguments = {"c"};
  config.keys = testing::keys({{kTitleMs, "Space"}, {kTitleMs + 1500, "Space"}});
  if (extra_shot_ms) config.shot_times_ms = {*extra_shot_ms};
  config.until_ms = 600'000;
  config.poll_observer = [&](EmuTime now) {
    if (!game_in_progress) {
      // After '?' has been typed, a return to text mode 3 outside a game ends the run.
      if (asked_credits && pc_video_mode() == 3) throw MachineHalt{kHaltStatus};
      return;
    }
    // The inverted picture is taken at the first in-game poll after the shot key.
    if (inverted_due) {
      render_display(moments.inverted, now);
      inverted_due = false;
    }
    if (game_running) {
      // A negative occupant marks an empty box. "rising" is the first moment any occupied box
      // reaches height 40. The single shot goes to the first box whose occupant is below 4 once
      // its height reaches 20, with key '1' + b; every later villain is left to rise.
      for (int b = 0; b < kBoxes; ++b) {
        if (boxes[b].occupant < 0) continue;
        if (moments.rising.width == 0 && boxes[b].height >= 40) render_display(moments.rising, now);
        if (!shot && boxes[b].occupant < 4 && boxes[b].height >= 20) {
          pc_type_key(KeyStroke{static_cast<std::uint8_t>('1' + b), 0});
          shot = inverted_due = true;
        }
      }
      return;
    }
    // A game that is in progress but no longer running is showing game over, and its polls are
    // counted here.
    if (++over_polls == 20000) {  // the banner has bounced a while
      render_display(moments.banner, now);
      pc_type_key(KeyStroke{'?', 0});
      asked_credits = true;
    } else if (asked_credits && moments.credits.width == 0 && over_polls > 20001) {
      render_display(moments.credits, now);  // the first page, faded in, waiting
      pc_type_key(KeyStroke{27, scan::kEsc});
    } else if (asked_credits && over_polls > 20001 && pc_keys_waiting() == 0) {
      pc_type_key(KeyStroke{' ', scan::kSpace});
    }
  };
  moments.result = run_headless(config);
  return moments;
}

TEST(GameMoments, GoldenScreensAndSound) {
  for (bool mono : {false, true}) {
    Moments first = play_moments(mono, std::nullopt);
    // the first miss animation: its first beep sounds while MISS! shows over the villain
    std::uint64_t miss_ms = 0;
    // stoull reads the leading digits of a log line, the millisecond when the first 220 Hz tone
    // started.
    for (const std::string& line : first.result.sound_log) {
      if (line.find(" on 220.0") != std::string::npos) {
        miss_ms = std::stoull(line);
        break;
      }
    }
    ASSERT_GT(miss_ms, 0u);
    // The second run repeats the same inputs with an extra shot 50 ms into the miss. The matching
    // sound logs show both runs took the same course, so that shot shows the first run's miss.
    Moments again = play_moments(mono, miss_ms + 50);
    EXPECT_EQ(again.result.sound_log, first.result.sound_log);  // the same inputs, the same game
    std::string display = mono ? "mono" : "colour";
    testing::expect_golden(first.rising, "game-rising-" + display);
    testing::expect_golden(first.inverted, "game-inverted-" + display);
    testing::expect_golden(again.result.shots[0].picture, "game-miss-" + display);
    testing::expect_golden(first.banner, "game-over-" + display);
    testing::expect_golden(first.credits, "credits-page1-" + display);
    if (!mono) testing::expect_golden_lines(first.result.sound_log, "game-sound");
    EXPECT_EQ(first.result.status, kHaltStatus);
    // The run ends by the halt in mode 3, so no closing text containing "Thanks" is written.
    EXPECT_EQ(first.result.stdout_bytes.find("Thanks"), std::string::npos);
  }
}

}  // namespace
}  // namespace trelloquin
