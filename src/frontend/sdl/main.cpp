// trelloquin: the game in a window, at a player's pace, with the PC speaker's sound. The
// command line belongs to the program. Every session is kept as a replay. Exit status: the
// program's own; 69 when there is no display to open a window on; 70 when the window
// cannot draw.
#include <string>
#include <vector>

#include "flow/main_loop.h"
#include "frontend/sdl/window_session.h"
#include "frontend/system.h"

using namespace trelloquin;

int main(int argc, char** argv) {
  WindowSession session;
  session.arguments.assign(argv + 1, argv + argc);
  // The DOS clock starts at the time of day, as a PC's does, to the microsecond: the
  // calibration at start-up depends on where in its second the clock stands.
  LocalTime now = local_time();
  session.clock_start_seconds = static_cast<std::uint32_t>(now.hour * 3600 + now.minute * 60 + now.second % 60);
  session.clock_start_micros = now.micros;
  MachineStart start = session;
  // the words as the program takes them apart, which is all it ever sees of its command line
  std::string tail;
  for (const std::string& word : session.arguments) tail += (tail.empty() ? "" : " ") + word;
  start.arguments = split_command_tail(tail);
  ReplayRecorder recorder(start);
  session.recorder = &recorder;
  session.replay_folder = state_folder();
  return run_window_session(session);
}
