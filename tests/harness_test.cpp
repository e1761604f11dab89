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

// argv starts with the program name and ends with a null that argc does not count. The pointers
// borrow the words' storage, which lives for the whole call.
HarnessCommand parse(std::vector<std::string> words) {
  std::vector<const char*> argv{"trelloquin-headless"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  return parse_harness_command_line(static_cast<int>(argv.size() - 1), argv.data());
}

struct Refusal {
  // complaint is a substring that must appear in the error line.
  std::vector<std::string> arguments;
  std::string complaint;
};

TEST(HarnessOptions, RefusalsAreOnePrintableLineNamingTheFault) {
  std::filesystem::path dir = testing::scratch_dir("harness-options");
  std::ofstream(dir / "clear-screen.txt") << "100 \x1b[2J\n";
  // Control characters from outside appear as \xNN escapes: a newline as \x0A, a carriage return
  // as \x0D, escape as \x1B. A key script such as /dev/zero is refused past 16 MiB. A repeated
  // --speed is checked again, so the later 0 is refused, and a trailing --speed with nothing after
  // it needs a value.
  const Refusal cases[] = {
      {{"--keys", "/dev/zero"}, "key script '/dev/zero' is longer than 16 MiB"},
      {{"--keys", (dir / "clear-screen.txt").string()}, "line 1: unknown key name '\\x1B[2J'"},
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
    // A refusal exits with status 2, prints nothing on standard output, and writes exactly one
    // prefixed line ending in a newline.
    EXPECT_EQ(result.status, 2) << c.complaint;
    EXPECT_EQ(result.out, "") << c.complaint;
    EXPECT_EQ(result.err.rfind("trelloquin-headless: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
  }
}

TEST(HarnessOptions, HelpShowsEveryOptionAndExitsZero) {
  // Help exits 0, writes nothing to standard error, and lists every option and the rule for
  // arguments after --.
  testing::ProcessResult result = testing::run_harness({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  for (const char* option : {"--dir", "--keys", "--shot", "--sound-log", "--state-log", "--autoplay", "--until",
                             "--speed", "--clock", "--realtime", "arguments go after --"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

TEST(HarnessOptions, ALaterValueWinsAndEveryKeyScriptCounts) {
  std::filesystem::path dir = testing::scratch_dir("harness-repeats");
  std::ofstream(dir / "a.txt") << "300 Esc\n100 Space\n";
  std::ofstream(dir / "b.txt") << "200 Enter\n";
  // --speed=7 replaces the earlier 5. Both key scripts are merged and ordered by time: a.txt's 300
  // and 100 with b.txt's 200 give 100, 200, 300. Everything after -- passes through verbatim,
  // including a second --speed.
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

}  // namespace
}  // namespace trelloquin
