// Replays as files: written and read back the same, refused with the line at fault, and
// the key names that carry every key a host can type.
#include <gtest/gtest.h>

#include "frontend/replay.h"
#include "support.h"

namespace trelloquin {
namespace {

// The sample is written exactly as format_replay writes it, because the first test compares the
// formatted text with it byte for byte. Two keys share millisecond 2100 and keep their order,
// "Hash" names '#', and "Other" names the key without a code. The Leave comes just before the end
// line.
const char* const kSample =
    "trelloquin replay 1\n"
    "arguments c#1 x\n"
    "speed 40000\n"
    "clock 11:59:59.999990\n"
    "2100 Space\n"
    "2100 Hash\n"
    "3700 Other\n"
    "4512 3\n"
    "4600 F10\n"
    "4700 Ctrl+Left\n"
    "61234 Leave\n"
    "end 61235\n";

TEST(ReplayFile, ReadsAndWritesTheSameText) {
  Replay replay;
  std::string error;
  ASSERT_TRUE(parse_replay(kSample, replay, &error)) << error;
  EXPECT_EQ(replay.arguments, (std::vector<std::string>{"c#1", "x"}));  // the program's words, "#" and all
  // The clock splits into whole seconds and microseconds: 11:59:59 gives 11×3600 + 59×60 + 59 =
  // 43199, and the fraction .999990 goes to clock_start_micros.
  EXPECT_EQ(replay.clock_start_seconds, 11u * 3600 + 59 * 60 + 59);
  EXPECT_EQ(replay.clock_start_micros, 999'990u);
  // Seven entries are the seven lines with a millisecond, the Leave among them; the arguments,
  // speed, clock and end lines are not keys.
  ASSERT_EQ(replay.keys.size(), 7u);
  EXPECT_EQ(replay.keys[1].key.ascii, '#');
  EXPECT_TRUE(replay.keys[6].leave);
  EXPECT_EQ(replay.end_ms, 61235u);
  // Any change to line order, to the six-digit fraction or to line endings in format_replay breaks
  // this equality.
  EXPECT_EQ(format_replay(replay), kSample);
}

TEST(ReplayFile, TakesCommentsBlankLinesCrLfAndAShortClock) {
  Replay replay;
  std::string error;
  // The text has CR LF endings, a comment line, empty arguments, a blank line, no speed line and a
  // short clock. The " # quit" after the key is dropped as a comment, while the "#" inside "c#1"
  // above stays part of a word.
  ASSERT_TRUE(parse_replay("trelloquin replay 1\r\n# a game\r\narguments\r\n\r\nclock 9:05:07.5\r\n100 Esc # quit\r\nend 101\r\n",
                           replay, &error))
      << error;
  EXPECT_TRUE(replay.arguments.empty());
  EXPECT_EQ(replay.readings_per_second, static_cast<std::uint32_t>(kDefaultReadingsPerSecond));
  EXPECT_EQ(replay.clock_start_seconds, 9u * 3600 + 5 * 60 + 7);
  // ".5" is a fraction of a second, so it gives 500000 microseconds, not 5.
  EXPECT_EQ(replay.clock_start_micros, 500'000u);
  ASSERT_EQ(replay.keys.size(), 1u);
  EXPECT_EQ(replay.keys[0].key.ascii, 27);
}

TEST(ReplayFile, RefusesBadFilesNamingTheLineAtFault) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string head = "trelloquin replay 1\narguments\nspeed 40000\nclock 12:00:00.000000\n";
  // A week of play is 7 × 24 × 3600 × 1000 = 604800000 ms; one millisecond past it is refused,
  // with the limit named in the message.
  const Case cases[] = {
      {"", "line 1: not a Trelloquin replay"},
      {"2100 Space\nend 3000\n", "line 1: not a Trelloquin replay"},
      {"trelloquin replay 2\nend 1\n", "line 1: replay format version '2' is not known"},
      {head + "2100 Space\n3700 Sp", "line 6: unknown key name 'Sp'"},
      {head + "2100 Space\n", "line 5: the replay stops before its end line"},
      {head + "2100 Space\n\xff\xfe garbage\nend 3000\n", "line 6: '\xff\xfe' is not a time in milliseconds"},
      {head + "3700 Space\n2100 Space\nend 4000\n", "line 6: millisecond 2100 comes after 3700"},
      {head + "1000000000000 Space\nend 1\n", "line 5: '1000000000000' is not a time in milliseconds"},
      {head + "604800001 Space\nend 604800002\n", "line 5: millisecond 604800001 lies past a week of play (604800000)"},
      {head + "2100 Space\nend 604800001\n", "line 6: end millisecond 604800001 lies past a week of play"},
      {head + "2100 Space\nend 999999999999\n", "line 6: end millisecond 999999999999 lies past a week of play"},
      {"trelloquin replay 1\nspeed 0\nend 1\n", "line 2: speed '0' is not a machine speed"},
      {"trelloquin replay 1\nspeed 99999999999\nend 1\n", "line 2: speed '99999999999' is not a machine speed"},
      {"trelloquin replay 1\nclock 24:00:00\nend 1\n", "line 2: clock '24:00:00' is not a time of day"},
      {"trelloquin replay 1\nclock 12:00:00.1234567\nend 1\n", "line 2: clock '12:00:00.1234567' is not a time of day"},
      {head + "2100 Space\nspeed 100\nend 3000\n", "line 6: 'speed' after the first key"},
      {head + "speed 100\nend 3000\n", "line 5: a second 'speed' line"},
      {head + "end 3000\n2100 Space\n", "line 6: a line after the end line"},
      {head + "2100 Space\nend 2000\n", "line 6: the end comes before the last key's millisecond"},
      {head + "end soon\n", "line 5: end 'soon' is not a time in milliseconds"},
  };
  for (const Case& c : cases) {
    Replay replay;
    std::string error;
    EXPECT_FALSE(parse_replay(c.text, replay, &error)) << c.text;
    // The expected text only has to open the error, so a message may say more after it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
    // Every error fits on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A week of play is the most a replay holds: the latest moment there is read, and a session
// recorded for longer keeps its first week, which reads back.
TEST(ReplayFile, HoldsAWeekOfPlayAtMost) {
  const std::string head = "trelloquin replay 1\narguments\nspeed 40000\nclock 12:00:00.000000\n";
  Replay replay;
  std::string error;
  // A key one millisecond short of the week and an end exactly at kMaxMomentMs are the latest a
  // file may hold.
  ASSERT_TRUE(parse_replay(head + "604799999 Esc\nend 604800000\n", replay, &error)) << error;
  EXPECT_EQ(replay.end_ms, kMaxMomentMs);

  // The recorder keeps only what fits: the key at kMaxMomentMs is dropped, and the later leave and
  // reached are cut back to end_ms = kMaxMomentMs.
  ReplayRecorder recorder(Replay{});
  recorder.key(2100, {' ', scan::kSpace});
  recorder.key(kMaxMomentMs, {27, scan::kEsc});
  recorder.leave(kMaxMomentMs + 5);
  recorder.reached(kMaxMomentMs + 10);
  Replay kept = recorder.so_far();
  ASSERT_EQ(kept.keys.size(), 1u);
  EXPECT_EQ(kept.end_ms, kMaxMomentMs);
  // What the recorder keeps must itself parse, so a long session still gives a readable file.
  ASSERT_TRUE(parse_replay(format_replay(kept), replay, &error)) << error;
}

// Every key a host can type comes back from its name as the same key.
TEST(KeyNames, NameEveryKeyAHostCanType) {
  // {0, 0} is the key without a code, written as "Other".
  std::vector<KeyStroke> keys = {{27, scan::kEsc}, {13, scan::kEnter}, {' ', scan::kSpace}, {9, scan::kTab},
                                 {8, scan::kBackspace}, {0, 0}, {'#', 0}};
  // These are the printable characters from '!' to '~'. Space is left out here because it carries
  // a scan code and is named above.
  for (int c = 33; c < 127; ++c) keys.push_back({static_cast<std::uint8_t>(c), 0});
  for (std::uint8_t s : {scan::kUp, scan::kDown, scan::kLeft, scan::kRight, scan::kHome, scan::kEnd, scan::kPgUp,
                         scan::kPgDn, scan::kIns, scan::kDel, scan::kCtrlHome, scan::kCtrlEnd, scan::kCtrlLeft,
                         scan::kCtrlRight, scan::kF11, scan::kF12}) {
    keys.push_back({0, s});
  }
  // F1 to F10 are taken as the ten scan codes counting up from scan::kF1.
  for (int f = 0; f < 10; ++f) keys.push_back({0, static_cast<std::uint8_t>(scan::kF1 + f)});
  for (KeyStroke key : keys) {
    // The millisecond is 0; only the key's name is checked here.
    std::string name = key_name(ScriptedKey{0, key});
    std::optional<KeyStroke> back = key_from_name(name);
    ASSERT_TRUE(back.has_value()) << name;
    EXPECT_TRUE(back->ascii == key.ascii && back->scan == key.scan) << name;
  }
}

// "Leave" in a key script is the player leaving at that moment, as closing the window is.
TEST(KeyScripts, LeaveIsThePlayerLeaving) {
  HeadlessConfig config;
  config.directory = testing::data_dir();
  std::string error;
  // The lower-case "leave" is accepted as Leave.
  ASSERT_TRUE(parse_key_script("2100 Space\n3000 leave\n", config.keys, &error)) << error;
  HeadlessResult result = run_headless(config);
  EXPECT_EQ(result.status, 0);
  // The session ends at the Leave's own millisecond, 3000.
  EXPECT_EQ(pc_milliseconds(result.end_time), 3000u);
  // The program still prints its goodbye, so a Leave ends the game the way closing the window does
  // rather than cutting it off.
  EXPECT_NE(result.stdout_bytes.find("Thanks for playing!!"), std::string::npos);
}

}  // namespace
}  // namespace trelloquin
