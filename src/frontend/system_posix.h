// What the POSIX implementation of the system seam decides without asking the system, apart
// so that the tests call it.
#pragma once

#include <filesystem>

namespace trelloquin {

// A user's folder by the XDG base directory rule: $VARIABLE when it names an absolute
// folder, else $HOME/fallback (both given as their values, either may be null), with
// "trelloquin" below it; empty when neither is absolute.
std::filesystem::path xdg_folder(const char* variable, const char* home, const char* fallback);

}  // namespace trelloquin
