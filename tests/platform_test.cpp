// The PC's services, the random generator, calibration, delays and tones, checked on the
// emulated machine through its memory, ports and clock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "flow/main_loop.h"
#include "platform/pc.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "support.h"
#include "timing/delay.h"
#include "timing/speaker.h"

namespace trelloquin {
namespace {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { pc_power_on(PcConfig{}); }
  void TearDown() override { pc_power_on(PcConfig{}); }
};

TEST(Random, FirstStepsFromTheStartState) {
  random_state = kRandomStart;
  const std::int32_t states[] = {1265971214, 2057702869, 735467995};
  const std::int16_t values[] = {12302, 3541, 23003};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(next_random(), values[i]);
    EXPECT_EQ(random_state, states[i]);
  }
}

TEST(Random, ResultIsTheLowWordMadeNonNegative) {
  // Find states whose next state has the low word we want by stepping back: 16807 has an
  // inverse modulo 2^31 - 1, so state = wanted * inverse.
  const std::int64_t kModulus = 2147483647, kInverse = 1407677000;  // 16807 * 1407677000 = 1 mod M
  struct Case {
    std::int64_t next_state;
    std::int16_t value;
  };
  const Case cases[] = {{0x0001FFFF, 1}, {0x00017FFF, 32767}, {0x00018001, 32767}, {0x00010000, 0}, {0x00018000, 0}};
  for (const Case& c : cases) {
    random_state = static_cast<std::int32_t>(c.next_state * kInverse % kModulus);
    EXPECT_EQ(next_random(), c.value) << std::hex << c.next_state;
    EXPECT_EQ(random_state, c.next_state);
  }
}

TEST(Random, StateStaysInsideTheField) {
  for (std::int32_t start : {1, 2, 16807, 2147483646, 2147483645}) {
    random_state = start;
    for (int i = 0; i < 100000; ++i) {
      std::int16_t value = next_random();
      ASSERT_GE(value, 0);
      ASSERT_GT(random_state, 0);
      ASSERT_LT(random_state, 2147483647);
    }
  }
}

TEST(Calibration, DelayUnitFromTheCount) {
  struct Case {
    std::uint32_t readings;
    std::int16_t unit;
  };
  const Case cases[] = {{59, 0},      {60, 1},       {9000, 150},   {40000, 666},    {65535, 1092},
                        {65536, 1024}, {70000, 1098}, {131072, 2048}, {2093056, 32767}, {5000000, 32767}};
  for (const Case& c : cases) {
    EXPECT_EQ(delay_unit_from_count(static_cast<std::uint16_t>(c.readings), static_cast<std::uint16_t>(c.readings >> 16)),
              c.unit)
        << c.readings << " readings";
  }
}

TEST(Calibration, MeasuresTheMachineItRunsOn) {
  // A machine of N readings a second counts N - 1 of them after the first of the second.
  struct Case {
    std::uint32_t speed;
    std::int16_t unit;
  };
  for (Case c : {Case{40000, 666}, Case{60, 0}, Case{61, 1}, Case{9001, 150}, Case{65536, 1092}, Case{65537, 1024}}) {
    PcConfig config;
    config.readings_per_second = c.speed;
    pc_power_on(config);
    calibrate_delay();
    EXPECT_EQ(delay_unit, c.unit) << c.speed << " readings a second";
    // one to two seconds: up to a second waiting for the change, then one second counted
    EXPECT_GE(pc_now(), pc_cycles_per_second());
    EXPECT_LE(pc_now(), 2 * pc_cycles_per_second() + 10 * kCyclesPerReading);
  }
  pc_power_on(PcConfig{});
}

TEST_F(MachineTest, CalibrationSurvivesTheSecondChangingBetweenItsFirstReadings) {
  // Place the clock so the first reading shows one second and the second the next.
  while (pc_now() + kCyclesPerReading < pc_cycles_per_second() - 2) poll_key();
  calibrate_delay();
  EXPECT_EQ(delay_unit, 666);
}

TEST_F(MachineTest, DelayTakesExactlyItsReadings) {
  for (std::int32_t n : {0, -1, -32768, 1, 7, 40000, 100000}) {
    EmuTime before = pc_now();
    delay(n);
    EXPECT_EQ(pc_now() - before, static_cast<EmuTime>(n > 0 ? n : 0) * kCyclesPerReading) << n;
  }
}

TEST_F(MachineTest, ClockTextShowsTheTimeOfDay) {
  PcConfig config;
  config.clock_start_seconds = 9 * 3600 + 5 * 60 + 7;
  pc_power_on(config);
  char text[10];
  read_clock_text(text);
  EXPECT_STREQ(text, " 9:05:07");
  config.clock_start_seconds = 23 * 3600 + 59 * 60 + 59;
  pc_power_on(config);
  delay(40000);
  read_clock_text(text);
  EXPECT_STREQ(text, " 0:00:00");  // midnight wraps the day
}

TEST_F(MachineTest, ClockStartsAtAFractionOfItsSecond) {
  PcConfig config;
  config.clock_start_seconds = 10 * 3600;
  config.clock_start_micros = 999'000;  // a millisecond before 10:00:01
  pc_power_on(config);
  char text[10];
  int readings = 0;
  for (read_clock_text(text); std::strcmp(text, "10:00:00") == 0; read_clock_text(text)) ++readings;
  EXPECT_STREQ(text, "10:00:01");
  EXPECT_EQ(readings, 39);  // 40 readings a millisecond, the 40th falls on the change
}

TEST_F(MachineTest, ToneOnProgramsTheTimerAndOpensTheGate) {
  port_write(0x61, 0xF0);
  tone_on(5423);
  EXPECT_TRUE(pc_speaker_sounding());
  EXPECT_EQ(pc_speaker_divisor(), 5423u);
  EXPECT_EQ(port_read(0x61), 0xF3);
  tone_on(1000);  // a new pitch, still sounding
  EXPECT_TRUE(pc_speaker_sounding());
  EXPECT_EQ(pc_speaker_divisor(), 1000u);
  speaker_off();
  EXPECT_FALSE(pc_speaker_sounding());
  EXPECT_EQ(port_read(0x61), 0xF0);
  speaker_off();  // on a silent speaker: the other bits stay
  EXPECT_EQ(port_read(0x61), 0xF0);
}

std::vector<std::pair<int, int>> port_writes;
void trace_port(std::uint16_t port, std::uint8_t value) { port_writes.emplace_back(port, value); }

TEST_F(MachineTest, TonePortSequences) {
  pc_set_port_trace(trace_port);
  port_writes.clear();
  port_write(0x61, 0x30);
  tone_on(5423);
  speaker_off();
  pc_set_port_trace(nullptr);
  const std::vector<std::pair<int, int>> expected = {
      {0x61, 0x30}, {0x43, 0xB6}, {0x42, 0x2F}, {0x42, 0x15}, {0x61, 0x33}, {0x61, 0x30}};
  EXPECT_EQ(port_writes, expected);
}

TEST(Speaker, BeepSoundsOnlyMultiplesOfTwentyHertz) {
  struct Case {
    std::int16_t frequency;
    std::uint16_t divisor;
  };
  for (Case c : {Case{219, 5965}, Case{220, 5423}, Case{239, 5423}, Case{40, 29829}, Case{1000, 1193}, Case{32767, 36},
                 Case{39, 29829}, Case{0, 29829}, Case{-5, 29829}}) {
    EXPECT_EQ(beep_divisor(c.frequency), c.divisor) << c.frequency << " Hz";
  }
}

TEST_F(MachineTest, BeepWaitsItsTicksThenFallsSilent) {
  delay_unit = 7;
  EmuTime before = pc_now();
  beep(220, 15);
  EXPECT_EQ(pc_now() - before, 15u * 7 * kCyclesPerReading);
  EXPECT_FALSE(pc_speaker_sounding());
  before = pc_now();
  beep(220, 0);
  EXPECT_EQ(pc_now(), before);
  delay_unit = 0;
}

TEST_F(MachineTest, PollKeyGivesCharactersAndCodes) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {{"Esc", 27},       {"Enter", 13},      {"Space", 32},     {"a", 'a'},        {"?", '?'},
                        {"5", '5'},        {"Up", 30},         {"Down", 31},      {"Left", 29},      {"Right", 28},
                        {"Home", 200},     {"End", 201},       {"PgUp", 202},     {"PgDn", 203},     {"Ctrl+Home", 204},
                        {"Ctrl+End", 205}, {"Ins", 206},       {"Del", 207},      {"Ctrl+Right", 208}, {"Ctrl+Left", 209},
                        {"F1", 210},       {"F10", 219},       {"F11", 255},      {"F12", 255}};
  for (const Case& c : cases) {
    auto key = key_from_name(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    pc_type_key(*key);
    EXPECT_EQ(poll_key(), c.code) << c.name;
  }
  EXPECT_EQ(poll_key(), 0);
}

TEST_F(MachineTest, KeyFloodKeepsTheFirstFifteen) {
  for (int i = 0; i < 40; ++i) pc_type_key(KeyStroke{static_cast<std::uint8_t>('A' + i), 0});
  for (int i = 0; i < kKeyBufferSize; ++i) EXPECT_EQ(poll_key(), 'A' + i);
  EXPECT_EQ(poll_key(), 0);
}

TEST_F(MachineTest, ConsoleWrapsAndScrollsTheTextScreen) {
  set_cursor(24, 78);
  write_coloured("XYZ", 0x1E);
  const std::uint8_t* cells = pc_memory(kColourTextSegment, 0);
  // "X" and "Y" end row 24, which then scrolls up to row 23; "Z" starts the new row 24
  EXPECT_EQ(cells[(23 * 80 + 78) * 2], 'X');
  EXPECT_EQ(cells[(23 * 80 + 79) * 2 + 1], 0x1E);
  EXPECT_EQ(cells[(24 * 80 + 0) * 2], 'Z');
  EXPECT_EQ(pc_cursor_row(), 24);
  EXPECT_EQ(pc_cursor_column(), 1);
}

TEST_F(MachineTest, ModeSetClearsVideoMemoryAndFontStaysReadOnly) {
  poke_byte(0xA000, 100, 9);
  set_video_mode(0x13);
  EXPECT_EQ(peek_byte(0xA000, 100), 0);
  EXPECT_EQ(display.video_mode, 0x13);
  EXPECT_EQ(display.fill_attribute, 0);
  std::uint8_t glyph_row = peek_byte(0xFFA6, 14 + 8 * 'A' + 2);
  EXPECT_EQ(glyph_row, peek_byte(kFontSegment, kFontOffset + 8 * 'A' + 2));
  EXPECT_NE(glyph_row, 0);
  poke_byte(kFontSegment, kFontOffset + 8 * 'A' + 2, 0);
  EXPECT_EQ(peek_byte(kFontSegment, kFontOffset + 8 * 'A' + 2), glyph_row);
}

TEST_F(MachineTest, TextCursorMovesStampBothItsRowsAndNothingElse) {
  std::uint64_t before = pc_display_generation();
  set_cursor(10, 5);
  for (int row = 0; row < kPictureRows; ++row) {
    bool cursor_rows = row < 8 || (row >= 80 && row < 88);
    EXPECT_EQ(pc_row_generation(row) > before, cursor_rows) << row;
  }
  set_video_mode(0x13);
  before = pc_display_generation();
  set_cursor(3, 3);  // no cursor is shown in a graphics mode
  poke_byte(0xA000, 320 * 7 + 5, 0);  // nor does writing what is already there change a thing
  EXPECT_EQ(pc_display_generation(), before);
  poke_byte(0xA000, 320 * 7 + 5, 1);
  EXPECT_GT(pc_row_generation(7), before);
  EXPECT_LE(pc_row_generation(8), before);
}

// The console's text alone keeps the display "console only", however far it scrolls; any
// other change to what it shows ends that for good.
TEST_F(MachineTest, TheDisplayGoesBeyondTheConsoleAtItsFirstOtherChange) {
  struct Case {
    const char* name;
    void (*change)();
  };
  const Case cases[] = {
      {"a mode set", [] { set_video_mode(3); }},
      {"coloured text", [] { write_coloured("A", 0x1E); }},
      {"the cursor placed", [] { set_cursor(3, 3); }},
      {"video memory", [] { poke_byte(kColourTextSegment, 2, 'x'); }},
  };
  for (const Case& c : cases) {
    pc_power_on(PcConfig{});
    EXPECT_FALSE(pc_display_beyond_console()) << c.name;
    for (int line = 0; line < 30; ++line) write_console("\nInitializing...\n");  // it scrolls
    EXPECT_FALSE(pc_display_beyond_console()) << c.name;
    c.change();
    EXPECT_TRUE(pc_display_beyond_console()) << c.name;
    write_console("more text\n");
    EXPECT_TRUE(pc_display_beyond_console()) << c.name;
  }
}

// The greeting is console text to its end; the game's start-up lines are console text, and
// its title goes beyond.
TEST(ProgramDisplay, GoesBeyondTheConsoleAtTheTitleAndNeverForTheGreeting) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-greet"}, {}, {"c"}}) {
    std::string name = arguments.empty() ? "the game" : arguments[0];
    HeadlessConfig config;
    config.directory = testing::data_dir();
    config.arguments = arguments;
    config.until_ms = testing::kTitleMs;
    std::string written_beyond;  // what was written once the display went beyond
    config.stdout_sink = [&](std::string_view bytes) {
      if (pc_display_beyond_console()) written_beyond += bytes;
    };
    HeadlessResult result = run_headless(config);
    EXPECT_EQ(written_beyond, "") << name;
    EXPECT_NE(result.stdout_bytes, "") << name;
    EXPECT_EQ(pc_display_beyond_console(), name != "-greet") << name;
  }
}

// Whole sessions in both displays (title, line-up, games with misses, game over, credits),
// looked at every few milliseconds: wherever the picture changed, the rows that changed
// carry a newer generation than the last look, so a host that trusts the generations never
// misses a change. The picture is taken at time 0 throughout, the cursor's blink left out.
class DisplayChangeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DisplayChangeTest, EveryChangedRowIsStamped) {
  HeadlessConfig config;
  config.directory = testing::data_dir();
  if (*GetParam() != 0) config.arguments = {GetParam()};
  config.autoplay_ms = 700;  // slow enough to miss, so games end and the credits come
  config.keys = testing::keys({{40000, "?"}});
  config.until_ms = 60000;
  Picture before, now;
  std::uint64_t seen = 0, next_look = 0, looks = 0, changes = 0;
  config.poll_observer = [&](EmuTime t) {
    if (t < next_look) return;
    next_look = t + pc_time_at_ms(7);
    render_display(now, 0);
    if (looks++ > 0) {
      bool changed = false;
      for (int row = 0; row < kPictureRows; ++row) {
        std::size_t bytes = static_cast<std::size_t>(now.width) * 3;
        bool same = now.width == before.width &&
                    std::memcmp(&now.rgb[row * bytes], &before.rgb[row * bytes], bytes) == 0;
        if (same) continue;
        changed = true;
        ASSERT_GT(pc_row_generation(row), seen) << "row " << row << " at " << pc_milliseconds(t) << " ms";
      }
      if (changed) ++changes;
      if (pc_display_generation() == seen) {
        ASSERT_FALSE(changed);
      }
    }
    seen = pc_display_generation();
    std::swap(before, now);
  };
  HeadlessResult result = run_headless(config);
  EXPECT_EQ(result.status, kHaltStatus);
  EXPECT_GT(changes, 500u);  // the run went through many screens
}

INSTANTIATE_TEST_SUITE_P(BothDisplays, DisplayChangeTest, ::testing::Values("", "c"),
                         [](const auto& info) { return std::string(*info.param ? "Mono" : "Colour"); });

// A host that keeps a picture by drawing again only the rows stamped as changed (every row
// when the mode's size or the cursor's blink changed) has, at every look, the picture that
// render_display gives: whole sessions in both displays, the cursor's blink included.
class RowRenderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RowRenderTest, ChangedRowsAloneKeepThePicture) {
  HeadlessConfig config;
  config.directory = testing::data_dir();
  if (*GetParam() != 0) config.arguments = {GetParam()};
  config.autoplay_ms = 700;
  config.keys = testing::keys({{40000, "?"}});
  config.until_ms = 60000;
  Picture kept, whole;
  std::uint64_t seen = 0, next_look = 0, looks = 0;
  std::uint64_t blink = 2;
  config.poll_observer = [&](EmuTime t) {
    if (t < next_look) return;
    next_look = t + pc_time_at_ms(3);
    std::uint64_t phase = pc_milliseconds(t) / kCursorBlinkMs % 2;
    int width = pc_video_mode() == 0x13 ? 320 : 640;
    bool every_row = kept.width != width || phase != blink;
    for (int row = 0; row < kPictureRows; ++row) {
      if (every_row || pc_row_generation(row) > seen) render_display_rows(kept, t, row, row);
    }
    seen = pc_display_generation();
    blink = phase;
    render_display(whole, t);
    ++looks;
    ASSERT_EQ(kept.width, whole.width);
    ASSERT_TRUE(kept.rgb == whole.rgb) << "at " << pc_milliseconds(t) << " ms";
  };
  HeadlessResult result = run_headless(config);
  EXPECT_EQ(result.status, kHaltStatus);
  EXPECT_GT(looks, 10000u);
}

// DOS files in a folder whose name has a space and letters beyond ASCII, beside a file
// whose name has them too: names with a path in them are never found, and every byte
// value reads back as itself, 255 included, before the end's -1.
TEST_F(MachineTest, FilesAreFoundAndReadInAnyFolder) {
  std::filesystem::path dir = testing::scratch_dir("dos-files") / "My Games" / u8"Zo\u00eb";
  std::filesystem::create_directories(dir / "sub");
  std::string bytes;
  for (int b = 255; b >= 0; --b) bytes += static_cast<char>(b);
  std::ofstream(dir / "DATA.BIN", std::ios::binary) << bytes;
  std::ofstream(dir / "sub" / "data.bin", std::ios::binary) << "x";
  std::ofstream(dir / u8"\u00e4ta.bin", std::ios::binary) << "x";
  for (const char* named_as_a_path : {"sub\\data.bin", "c:data.bin"}) std::ofstream(dir / named_as_a_path) << "x";
  PcConfig config;
  config.directory = dir;
  pc_power_on(config);
  for (const char* name : {"", ".", "..", "sub", "sub/data.bin", "sub\\data.bin", "c:data.bin", "../Zo\xc3\xab/data.bin"}) {
    EXPECT_EQ(open_file(name), -1) << name;
  }
  FileHandle file = open_file("data.bin");
  ASSERT_NE(file, -1);
  EXPECT_EQ(read_byte(file), 255);
  std::uint8_t rest[300] = {};
  ASSERT_EQ(read_bytes(file, rest, sizeof rest), 255u);
  EXPECT_EQ(rest[0], 254);
  EXPECT_EQ(rest[254], 0);
  EXPECT_EQ(read_byte(file), -1);
  close_file(file);
}

INSTANTIATE_TEST_SUITE_P(BothDisplays, RowRenderTest, ::testing::Values("", "c"),
                         [](const auto& info) { return std::string(*info.param ? "Mono" : "Colour"); });

}  // namespace
}  // namespace trelloquin
