// The harness's command line past the basics of flow_test.cpp: text from outside stays on
// one line, inputs that would never end are refused, repeated options, and moments far off
// on a fast machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "frontend/headless/options.h"
#include "support.h"

namespace trelloquin {
namespace {

HarnessCommand parse(std::vector<std::string> words) {
  std::vector<const char*> argv{"trelloquin-headless"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  return parse_harness_command_line(static_cast<int>(argv.size() - 1), argv.data());
}

struct Refusal {
  std::vector<std::string> arguments;
  std::string complaint;
};

TEST(HarnessOptions, RefusalsAreOnePrintableLineNamingTheFault) {
  std::filesystem::path dir = testing::scratch_dir("harness-options");
  std::ofstream(dir / "clear-screen.txt") << "100 \x1b[2J\n";
  std::ofstream(dir / "huge.txt").close();
  std::filesystem::resize_file(dir / "huge.txt", kMaxKeyScriptBytes + 1);
  std::ofstream(dir / "next-week.txt") << "100 Space\n604800001 Esc\n";
  const Refusal cases[] = {
      // a device, a FIFO or a folder is never opened: it could block or never end
      {{"--keys", "/dev/zero"}, "cannot read key script '/dev/zero': it is not a regular file"},
      {{"--keys", (dir / "huge.txt").string()}, "cannot read key script '" + (dir / "huge.txt").string() + "': it is larger than 16 MiB"},
      {{"--replay", dir.string()}, "cannot read replay '" + dir.string() + "': it is a folder, not a file"},
      {{"--keys", (dir / "clear-screen.txt").string()}, "line 1: unknown key name '\\x1B[2J'"},
      {{"--keys", (dir / "next-week.txt").string()}, "line 2: millisecond 604800001 lies past a week of play (604800000)"},
      {{"--frob\nnicate"}, "unknown option '--frob\\x0Anicate'"},
      {{"--until", "1\r"}, "--until takes a whole number from 0 to 1000000000000, not '1\\x0D'"},
      {{"--clock", " 1:02:03"}, "--clock takes a time of day HH:MM:SS"},
      {{"--clock", "1:02:03:04"}, "--clock takes a time of day HH:MM:SS"},
      {{"--sound-log", ""}, "--sound-log needs a file name"},
      {{"--realtime=yes"}, "--realtime takes no value, not 'yes'"},
      {{"--speed", "5", "--speed", "0"}, "--speed takes a whole number from 1 to 100000000, not '0'"},
      {{"--until", "10", "--speed"}, "--speed needs a value"},
  };
  for (const Refusal& c : cases) {
    testing::ProcessResult result = testing::run_harness(c.arguments);
    EXPECT_EQ(result.status, 2) << c.complaint;
    EXPECT_EQ(result.out, "") << c.complaint;
    EXPECT_EQ(result.err.rfind("trelloquin-headless: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
  }
}

TEST(HarnessOptions, HelpShowsEveryOptionAndExitsZero) {
  testing::ProcessResult result = testing::run_harness({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  for (const char* option : {"--dir", "--keys", "--shot", "--sound-log", "--state-log", "--autoplay", "--until",
                             "--speed", "--clock", "--replay", "--realtime", "--version", "arguments go after --"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

TEST(HarnessOptions, ALaterValueWinsAndEveryKeyScriptCounts) {
  std::filesystem::path dir = testing::scratch_dir("harness-repeats");
  std::ofstream(dir / "a.txt") << "300 Esc\n100 Space\n";
  std::ofstream(dir / "b.txt") << "200 Enter\n";
  HarnessCommand command = parse({"--speed", "5", "--keys", (dir / "a.txt").string(), "--speed=7", "--keys",
                                  (dir / "b.txt").string(), "--", "c", "--speed", "9"});
  ASSERT_EQ(command.action, HarnessCommand::Action::kRun) << command.text;
  const HeadlessConfig& config = command.options.config;
  EXPECT_EQ(config.readings_per_second, 7u);
  std::vector<std::uint64_t> times;
  for (const ScriptedKey& key : config.keys) times.push_back(key.ms);
  EXPECT_EQ(times, (std::vector<std::uint64_t>{100, 200, 300}));
  EXPECT_EQ(config.arguments, (std::vector<std::string>{"c", "--speed", "9"}));
}

// At ten million readings a second this --until once overflowed the cycle count and
// stopped the program at once; it lies far past the key that ends the program.
TEST(HarnessOptions, AFarMomentOnAFastMachineComesOnlyThen) {
  std::filesystem::path dir = testing::scratch_dir("harness-far");
  std::ofstream(dir / "keys.txt") << "3000 Esc\n";
  testing::ProcessResult result =
      testing::run_harness({"--speed", "10000000", "--keys", (dir / "keys.txt").string(), "--until", "368934881475"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Thanks"), std::string::npos);
}

// A replay sets the whole session; a bad one, or one with options that would change the
// session, is refused in one line that names the file and the line at fault.
TEST(HarnessReplays, RefusalsNameTheFileAndTheLine) {
  std::filesystem::path dir = testing::scratch_dir("harness-replays");
  const std::string head = "trelloquin replay 1\narguments\nspeed 40000\nclock 12:00:00.000000\n";
  auto file = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  std::string good = file("good.replay", head + "2100 Esc\nend 2101\n");
  const Refusal cases[] = {
      {{"--replay", file("cut.replay", head + "2100 Space\n3700 Spa")}, "', line 6: unknown key name 'Spa'"},
      {{"--replay", file("short.replay", head + "2100 Space\n")}, "', line 5: the replay stops before its end line"},
      {{"--replay", file("order.replay", head + "3700 Space\n2100 Esc\nend 4000\n")}, "', line 6: millisecond 2100 comes after 3700"},
      {{"--replay", file("version.replay", "trelloquin replay 9\nend 1\n")}, "', line 1: replay format version '9' is not known"},
      {{"--replay", file("speed.replay", "trelloquin replay 1\nspeed 0\nend 1\n")}, "', line 2: speed '0' is not a machine speed"},
      {{"--replay", file("far.replay", head + "99999999999999 Esc\nend 1\n")}, "', line 5: '99999999999999' is not a time"},
      {{"--replay", file("years.replay", head + "2100 Esc\nend 31536000000\n")}, "', line 6: end millisecond 31536000000 lies past a week of play"},
      {{"--replay", file("binary.replay", std::string("\x7f" "ELF\0\1\2", 7))}, "', line 1: not a Trelloquin replay"},
      {{"--replay", (dir / "missing.replay").string()}, "cannot read replay '"},
      {{"--replay", good, "--keys", file("keys.txt", "100 Esc\n")}, "--replay and --keys cannot go together"},
      {{"--speed", "100", "--replay", good}, "--replay sets the machine's speed and clock itself"},
      {{"--replay", good, "--", "c"}, "--replay sets the program's arguments itself"},
      {{"--replay", good, "--replay", good}, "--replay takes one replay, not two"},
  };
  for (const Refusal& c : cases) {
    testing::ProcessResult result = testing::run_harness(c.arguments);
    EXPECT_EQ(result.status, 2) << c.complaint;
    EXPECT_EQ(result.out, "") << c.complaint;
    EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

// A replay plays exactly the session its keys, clock and speed describe, and stops at its
// end (status 124) when the program is still running there, or earlier at --until.
TEST(HarnessReplays, PlayTheSessionTheyDescribe) {
  std::filesystem::path dir = testing::scratch_dir("harness-replay-runs");
  std::ofstream(dir / "game.replay") << "trelloquin replay 1\narguments c\nspeed 40000\nclock 23:59:59.750000\n"
                                        "1200 Space\n2800 Space\n4000 3\n4300 2\n6000 Leave\nend 6001\n";
  std::ofstream(dir / "so-far.replay") << "trelloquin replay 1\narguments\nspeed 40000\nclock 12:00:00.000000\n"
                                          "2100 Space\nend 3000\n";
  HeadlessConfig config;
  config.directory = testing::data_dir();
  config.arguments = {"c"};
  config.clock_start_seconds = 86399;
  config.clock_start_micros = 750'000;
  config.keys = testing::keys({{1200, "Space"}, {2800, "Space"}, {4000, "3"}, {4300, "2"}});
  config.keys.push_back({6000, {0, 0}, true});
  HeadlessResult expected = run_headless(config);
  ASSERT_EQ(expected.status, 0);
  std::string data = testing::data_dir().string();
  testing::ProcessResult played = testing::run_harness({"--dir", data, "--replay", (dir / "game.replay").string()});
  EXPECT_EQ(played.status, 0) << played.err;
  EXPECT_EQ(played.out, expected.stdout_bytes);
  EXPECT_EQ(testing::run_harness({"--dir", data, "--replay", (dir / "game.replay").string(), "--until", "5000"}).status, 124);
  EXPECT_EQ(testing::run_harness({"--dir", data, "--replay", (dir / "so-far.replay").string()}).status, 124);
}

}  // namespace
}  // namespace trelloquin

namespace trelloquin {
namespace {

// Without --dir the harness plays with the pictures the game would find (so an installed
// harness replays a player's game from any folder): TRELLOQUIN_PICTURES when set, and a
// folder named there that will not do is one line and status 5, as the game's set-up error.
TEST(HarnessPictures, WithoutDirAreTheGamesOwn) {
  std::filesystem::path dir = testing::scratch_dir("harness-pictures");
  std::filesystem::create_directories(dir / "empty");
  std::ofstream(dir / "keys.txt") << "2100 Space\n";
  const std::string data = (testing::source_dir() / "data").string();
  struct Case {
    const char* variable;  // TRELLOQUIN_PICTURES, or null: unset
    std::vector<std::string> more;  // options besides the keys
    int status;
    std::string complaint;  // on stderr; empty: none
  };
  const std::string empty = (dir / "empty").string(), missing = (dir / "missing").string();
  const Case cases[] = {
      {data.c_str(), {}, 124, ""},
      {missing.c_str(), {}, 5, "TRELLOQUIN_PICTURES names no folder: " + missing},
      {empty.c_str(), {}, 5, "TRELLOQUIN_PICTURES names a folder without all.bmp and screen.bmp: " + empty},
      {missing.c_str(), {"--dir", data}, 124, ""},
      {nullptr, {"--dir", empty}, 5, ""},  // the program's own "cannot open"
  };
  for (const Case& c : cases) {
    if (c.variable != nullptr) ::setenv("TRELLOQUIN_PICTURES", c.variable, 1);
    std::vector<std::string> arguments{"--keys", (dir / "keys.txt").string(), "--until", "4000"};
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    testing::ProcessResult result = testing::run_harness(arguments);
    ::unsetenv("TRELLOQUIN_PICTURES");
    EXPECT_EQ(result.status, c.status) << c.complaint << result.err;
    if (c.complaint.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.err, "trelloquin-headless: " + c.complaint + "\n");
      EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(result.out.find("cannot open") != std::string::npos, c.status == 5 && c.complaint.empty()) << result.out;
  }
}

}  // namespace
}  // namespace trelloquin
