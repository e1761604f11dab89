// The program from start-up to farewell on the headless machine: command lines, standard
// output bytes, exit statuses, the title screen, and the harness's own command line.
#include <gtest/gtest.h>

#include <fstream>

#include "flow/main_loop.h"
#include "platform/pc.h"
#include "support.h"
#include "timing/delay.h"

namespace trelloquin {
namespace {

using testing::keys;
using testing::kTitleMs;

// Each run below expects standard output to begin with these bytes, carriage return before line
// feed, ahead of any greeting, CGA line, error or farewell.
const std::string kInitializing = "\r\nInitializing...\r\n";
const std::string kCga = "CGA Mode!\r\n";

// The bytes printed when the program ends normally. A session left at the title with Esc prints
// farewell(0, 0), which reads "Last score: 0" and "Session high score: 0".
std::string farewell(int last, int high) {
  return "\r\nLast score: " + std::to_string(last) + "\r\n\r\nSession high score: " + std::to_string(high) +
         "\r\n\r\nThanks for playing!!\r\n\r\n";
}

// Builds a HeadlessConfig over the test data directory. Each script entry is a millisecond and a
// key name, converted by keys(). until is passed on as until_ms and stays empty unless a test
// gives it.
HeadlessResult run(std::vector<std::string> arguments, std::vector<std::pair<std::uint64_t, std::string>> script,
                   std::optional<std::uint64_t> until = std::nullopt) {
  HeadlessConfig config;
  config.directory = testing::data_dir();
  config.arguments = std::move(arguments);
  config.keys = keys(script);
  config.until_ms = until;
  return run_headless(config);
}

// -greet as the first word prints the greeting right after the Initializing line and ends with
// status 0. The "c" after it does not bring the CGA line.
TEST(CommandLine, GreetingFollowsTheInitializingLine) {
  HeadlessResult result = run({"-greet", "c"}, {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.stdout_bytes,
            kInitializing +
                "\r\n\r\nVery short greet function, as I've nothing really new to say,\r\n"
                "I said it all in Mirrowbel. It's now 15 Dec 1995.\r\n"
                "This game was a lot more fun to make... it's fast and tough.\r\n"
                "Hope you enjoy it!\r\n"
                "Special 'hi' to.... ummm... well, everyone who I pictured in\r\n"
                "this game... Garth! What *is* Rosalind's last name????? :) \r\n"
                "[oh! Never mind.... I called and found out :) \r\n");
  EXPECT_EQ(result.end_time, 0u);  // before calibration, no time has passed
  EXPECT_EQ(pc_video_mode(), 3);  // the display was never switched
}

// Only the first word is examined. A first word that starts with a lower-case c selects CGA
// ("colour" counts; "C" and "Cga" do not). -greet must match exactly: "-gree" and "-greeting"
// fail, and so does -greet after another word. An empty first word is passed over, so {"", "c"}
// selects CGA.
TEST(CommandLine, OnlyTheFirstWordCounts) {
  struct Case {
    std::vector<std::string> words;
    bool cga;
  };
  const Case cases[] = {
      {{}, false},          {{"   "}, false},      {{"\t "}, false},      {{"-greeting"}, false},
      {{"x", "-greet"}, false}, {{"C"}, false},     {{"Cga"}, false},      {{"c"}, true},
      {{"cga", "-greet"}, true}, {{"colour"}, true}, {{"", "c"}, true},   {{"-gree"}, false},
  };
  for (const Case& c : cases) {
    // Esc at the title's moment leaves every case the same way, so each output ends with
    // farewell(0, 0).
    HeadlessResult result = run(c.words, {{kTitleMs, "Esc"}});
    std::string words;
    for (const auto& w : c.words) words += "[" + w + "]";
    EXPECT_EQ(result.status, 0) << words;
    EXPECT_EQ(result.stdout_bytes, kInitializing + (c.cga ? kCga : "") + farewell(0, 0)) << words;
    // mono_mode is left at 1 after a CGA start and at 0 otherwise.
    EXPECT_EQ(mono_mode, c.cga ? 1 : 0) << words;
  }
}

// Blanks and tabs separate words, and a carriage return or line feed ends the tail. "-greet\r
// more" gives just {"-greet"}, and a tail that starts with "\n" gives no words.
TEST(CommandLine, TailIsSplitAtBlanksAndTabsUpToTheLineEnd) {
  EXPECT_EQ(split_command_tail("  c  x\ty "), (std::vector<std::string>{"c", "x", "y"}));
  EXPECT_EQ(split_command_tail("-greet\r more"), (std::vector<std::string>{"-greet"}));
  EXPECT_EQ(split_command_tail("\n-greet"), std::vector<std::string>{});
  EXPECT_EQ(split_command_tail(""), std::vector<std::string>{});
}

// The run stops one millisecond after the shot, while the program still waits for a key, so the
// status is kHaltStatus rather than an exit status.
TEST(TitleScreen, LooksAsDrawnAndWaitsWithTheCursorAfterThePrompt) {
  HeadlessConfig config;
  config.shot_times_ms = {kTitleMs};
  config.until_ms = kTitleMs + 1;
  HeadlessResult result = run_headless(config);
  EXPECT_EQ(result.status, kHaltStatus);
  EXPECT_EQ(result.stdout_bytes, kInitializing);
  testing::expect_golden(result.shots[0].picture, "title");
  // Each text cell takes two bytes, the character and then its attribute, so cell (row, column)
  // starts at byte (row * 80 + column) * 2. Row 1, column 33 is byte 226, and its attribute is
  // byte 227.
  const std::uint8_t* cells = pc_memory(kColourTextSegment, 0);
  auto row_text = [&](int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(cells[(row * 80 + column + i) * 2]);
    return text;
  };
  EXPECT_EQ(row_text(1, 33, 14), "* Trelloquin *");
  EXPECT_EQ(cells[(1 * 80 + 33) * 2 + 1], 3);
  EXPECT_EQ(row_text(7, 17, 45), "see the characters involved. Press a key when");
  EXPECT_EQ(row_text(23, 24, 32), "Press any key to view characters");
  EXPECT_EQ(cells[(23 * 80 + 24) * 2 + 1], 16);
  EXPECT_EQ(cells[(23 * 80 + 23) * 2 + 1], 7);  // blank on black around the texts
  EXPECT_EQ(cells[(0 * 80 + 0) * 2], ' ');
  // The cursor sits at column 56, which is 24 + 32: just past the 32-character prompt that starts
  // at column 24.
  EXPECT_EQ(pc_cursor_row(), 23);
  EXPECT_EQ(pc_cursor_column(), 56);
  // 666 readings per tick is a sixtieth of the headless machine's one-second count, which is about
  // 40,000 readings.
  EXPECT_EQ(delay_unit, 666);
}

TEST(TitleScreen, KeysTypedAheadAreDiscarded) {
  // Esc during calibration is thrown away before the title's wait; the program goes on.
  HeadlessResult result = run({}, {{500, "Esc"}, {900, "x"}}, 6000);
  // The 6000 ms limit ends the run while the title still waits. kHaltStatus and the missing
  // farewell show that the early Esc did not end the program.
  EXPECT_EQ(result.status, kHaltStatus);
  EXPECT_EQ(result.stdout_bytes, kInitializing);
}

// Runs in both text and CGA mode. With an empty directory, pressing Space at the title ends the
// run with status 5 and "cannot open", with no line end. The display is back in mode 3 even after
// a CGA start.
TEST(Pictures, MissingPictureEndsWithCannotOpenOnTheTextScreen) {
  for (const char* word : {"", "c"}) {
    HeadlessConfig config;
    config.directory = testing::scratch_dir("empty");
    config.arguments = {word};
    config.keys = keys({{kTitleMs, "Space"}});
    HeadlessResult result = run_headless(config);
    EXPECT_EQ(result.status, 5) << word;
    // For the empty word, word[0] is the terminating null, so no CGA line is expected.
    std::string expected = kInitializing + (word[0] == 'c' ? kCga : "") + "cannot open";
    EXPECT_EQ(result.stdout_bytes, expected) << word;
    EXPECT_EQ(pc_video_mode(), 3) << word;  // back on the text display
  }
}

// A directory named all.bmp gives the same status 5 as a missing picture file.
TEST(Pictures, ADirectoryOrUnreadableFileCannotBeOpened) {
  std::filesystem::path dir = testing::scratch_dir("odd-pictures");
  std::filesystem::create_directory(dir / "all.bmp");
  HeadlessConfig config;
  config.directory = dir;
  config.keys = keys({{kTitleMs, "Space"}});
  EXPECT_EQ(run_headless(config).status, 5);
}

struct HarnessCase {
  std::vector<std::string> arguments;
  std::string complaint;
};

TEST(Harness, BadOptionsSayWhyInOneLineAndExitTwo) {
  std::filesystem::path dir = testing::scratch_dir("harness");
  std::ofstream(dir / "bad-key.txt") << "100 1\n200 Escape\n";
  std::ofstream(dir / "bad-time.txt") << "soon Esc\n";
  const HarnessCase cases[] = {
      {{"--dir", (dir / "missing").string()}, "no such directory"},
      {{"--keys", (dir / "none.txt").string()}, "cannot read key script"},
      {{"--keys", dir.string()}, "cannot read key script"},
      {{"--keys", (dir / "bad-key.txt").string()}, "line 2: unknown key name 'Escape'"},
      {{"--keys", (dir / "bad-time.txt").string()}, "is not a time"},
      {{"--speed", "0"}, "--speed takes"},
      {{"--until"}, "--until needs a value"},
      {{"--shot", "100"}, "--shot takes MS:FILE.png"},
      {{"--clock", "25:00:00"}, "--clock takes"},
      {{"--frobnicate"}, "unknown option"},
      {{"c"}, "unexpected 'c'"},
  };
  for (const HarnessCase& c : cases) {
    testing::ProcessResult result = testing::run_harness(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments[0];
    EXPECT_EQ(result.out, "") << c.arguments[0];
    EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST(Harness, PassesTheProgramsOutputAndStatusThrough) {
  std::filesystem::path dir = testing::scratch_dir("harness-run");
  // In key scripts, '#' starts a comment that runs to the end of the line, whether the line is
  // whole or follows a key, and extra blanks are allowed.
  std::ofstream(dir / "keys.txt") << "# leave at once\n" << kTitleMs << " Esc   # the title's key\n";
  testing::ProcessResult result =
      testing::run_harness({"--keys", (dir / "keys.txt").string(), "--shot", "100:" + (dir / "a.png").string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kInitializing + farewell(0, 0));
  EXPECT_TRUE(std::filesystem::exists(dir / "a.png"));
  // After "--", -greet ends the program with status 0 within 50 ms. Without it the program is
  // still running at 50 ms, so the status is kHaltStatus.
  result = testing::run_harness({"--until", "50", "--", "-greet"});
  EXPECT_EQ(result.status, 0);
  result = testing::run_harness({"--until", "50"});
  EXPECT_EQ(result.status, kHaltStatus);
}

}  // namespace
}  // namespace trelloquin
