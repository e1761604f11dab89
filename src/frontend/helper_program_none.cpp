// Helper programs where the window has no way to run them yet: none is ever found.
#include "frontend/helper_program.h"

namespace trelloquin {

std::filesystem::path find_helper_program(std::string_view) { return {}; }

HelperOutcome run_helper_program(const std::filesystem::path&, const std::vector<std::string>&, int) {
  return HelperOutcome{-1, "this system cannot run it"};
}

}  // namespace trelloquin
