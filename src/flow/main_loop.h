// Entry and ways out: the start-up, main's endless cycle of title, line-up and game,
// and the three ends (quit_program, show_greeting, exit_with_error).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trelloquin {

extern std::int16_t mono_mode;  // 1 when the first argument chose the two-colour display
extern std::int16_t score;  // this game's score, or the last game's between games
extern std::int16_t high_score;  // best score of this run

// Runs the whole program on the powered-on PC. `words` are the host's arguments, joined
// by single blanks into the DOS command tail. Returns the exit status.
int run_program(const std::vector<std::string>& words);
// The start-up's split of a command tail into words at blanks and tabs, up to CR or LF.
std::vector<std::string> split_command_tail(const std::string& tail);

[[noreturn]] void quit_program();
[[noreturn]] void show_greeting();
[[noreturn]] void exit_with_error(const char* message);

}  // namespace trelloquin
