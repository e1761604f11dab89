// Another program of the game's own, run from the window: found beside this executable
// (an installed game, or the build folder) or else on PATH, started with an argument vector
// (never through a shell) at a lower priority so that the game plays on undisturbed, and
// waited for on the caller's thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trelloquin {

// The program `name` beside this executable, else the first on PATH; empty when none is.
std::filesystem::path find_helper_program(std::string_view name);

struct HelperOutcome {
  int status = -1;  // the exit status; -1 when it could not start or a signal ended it
  std::string err;  // what it wrote to stderr (the reason it could not start, when it could not)
};

// Runs `program` with `arguments` at `niceness` (0-19) above the caller's, its standard input
// and output nowhere and its stderr caught, and waits for it to end.
HelperOutcome run_helper_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 int niceness);

}  // namespace trelloquin
