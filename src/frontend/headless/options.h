// The harness's command line: its own options, then -- and the program's arguments.
// Reading it looks at --dir and reads the key scripts; it writes nothing and runs nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frontend/headless/headless.h"

namespace trelloquin {

constexpr std::size_t kMaxKeyScriptBytes = 16u << 20;  // a longer key script is refused

// A command line the harness accepted: the machine's settings and the files it writes after the run.
struct HarnessOptions {
  HeadlessConfig config;
  std::vector<std::string> key_scripts;  // the --keys files, in order; their keys are in config.keys
  std::vector<std::string> shot_files;  // one for each of config.shot_times_ms
  std::string sound_log;  // empty: none
  std::string state_log;  // empty: none
  std::string replay;  // the --replay file; its keys, speed, clock and arguments are in config
  bool speed_or_clock = false;  // --speed or --clock given, which a replay sets itself
  bool directory_given = false;  // --dir given; else the pictures are found as the game finds them
};

// What the harness does with a command line: run, print the usage or the version, or refuse
// with one line.
struct HarnessCommand {
  enum class Action { kRun, kHelp, kRefuse };
  Action action = Action::kRun;
  HarnessOptions options;  // for kRun
  std::string text;  // kHelp: the usage or the version, for stdout; kRefuse: why, one line without its line end
};

HarnessCommand parse_harness_command_line(int argc, const char* const* argv);

}  // namespace trelloquin
