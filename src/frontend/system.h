// What the hosts ask of the operating system, in one place: the user's folders, this
// executable's path, stop requests, a library's stderr silenced and the local time. One
// implementation a system (system_posix.cpp), and what needs no system in system.cpp;
// nothing else in the hosts includes a system header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace trelloquin {

// The folders the game keeps a user's things in, "trelloquin" at their end: the settings in
// the config folder, the replays in the state folder. Empty when the user has no home
// folder to keep them in.
std::filesystem::path config_folder();
std::filesystem::path state_folder();

// An environment variable's value as UTF-8 text; none when it is not set. (Windows keeps
// the environment in wide characters; its narrow copy would lose letters.)
std::optional<std::string> environment_variable(const char* name);

// This executable's own path; empty when the system does not say.
std::filesystem::path executable_path();

// Stop requests: from now on an interrupt, a termination signal or a hang-up (Ctrl+C, kill,
// the terminal closed; on Windows also the system shutting down or the user logging off)
// asks the session to end, the player leaving with the farewell, instead of ending the
// process; and a write to a closed pipe fails instead of ending it.
void catch_stop_requests();
// Asks the session to end, from any thread (the window closed, the display lost, ...).
void request_stop();
// True once a stop was asked for.
bool stop_requested();

// While one lives, what is written to stderr goes nowhere: libraries print their own
// diagnostics while they try one backend after another, and a player should see only the
// game's one line about what it found. One at a time, on one thread.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;  // the stderr to restore
};

// The local time of day and date, to the microsecond.
struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month and day from 1
  int hour = 0, minute = 0, second = 0;  // second 60 in a leap second
  std::uint32_t micros = 0;
};
LocalTime local_time();

// "YYYYMMDD-HHMMSS", for file names that sort by date.
std::string date_stamp(const LocalTime& time);

}  // namespace trelloquin
