// The page's entry points, called from page.js. The program runs inside web_run, which
// the page awaits: it yields to the browser whenever it is ahead of real time, and the
// page calls the other entry points meanwhile (never while the program runs).
#include <emscripten.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "flow/main_loop.h"
#include "frontend/key_script.h"
#include "frontend/machine_start.h"
#include "frontend/picture_geometry.h"
#include "frontend/replay.h"
#include "frontend/web/input.h"
#include "frontend/web/script_host.h"
#include "frontend/web/web_host.h"
#include "platform/pc.h"

using namespace trelloquin;

namespace {

WebHost host;  // a player's runs
ScriptHost script_host;  // the test mode's
bool script_ready = false;
ScriptHost::Script script;
bool replay_ready = false;
Replay next_replay;  // the replay the next run plays back
Replay replay;  // the replay being played back
std::string replay_text;
std::string incoming;  // a replay file from the page
char text[512];  // strings from the page: zero-terminated, one after another
std::string error;

std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    if (end > start) words.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// "MS,MS,..." into the shot times; false on anything else.
bool parse_times(std::string_view list, std::vector<std::uint64_t>& times) {
  for (const std::string& word : words_of(list)) {
    std::uint64_t ms = 0;
    auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), ms);
    if (status != std::errc{} || end != word.data() + word.size()) return false;
    times.push_back(ms);
  }
  return true;
}

}  // namespace

extern "C" {

// Where the page writes the strings it passes (the key's code and value, a key name).
EMSCRIPTEN_KEEPALIVE char* web_text() { return text; }
EMSCRIPTEN_KEEPALIVE int web_text_size() { return static_cast<int>(sizeof text); }

// Runs the program once with the words of `arguments` as its command line and returns
// its exit status. The pictures are in /game. A script prepared before makes it a
// scripted run.
EMSCRIPTEN_KEEPALIVE int web_run(const char* arguments) {
  bool scripted = script_ready, playback = replay_ready && !scripted;
  script_ready = replay_ready = false;
  if (playback) {
    replay = std::move(next_replay);
    next_replay = {};
  }
  MachineStart start = playback ? static_cast<const MachineStart&>(replay) : MachineStart{};
  if (!playback) start.arguments = words_of(arguments);
  power_on(start, scripted ? static_cast<PcHost&>(script_host) : host, "/game");
  if (scripted) {
    script_host.start(std::move(script));
    script = {};
  } else if (playback) {
    host.start_playback(&replay);
  } else {
    host.start(start);
  }
  int status = run_program(start.arguments);
  if (scripted) {
    script_host.finish(pc_now());
  } else {
    host.finish(pc_now());
  }
  pc_detach_host();
  return status;
}

// The replay of the player's last (or current) run in its file format; "" when there is none.
EMSCRIPTEN_KEEPALIVE const char* web_replay() {
  std::optional<Replay> recorded = host.recorded();
  replay_text = recorded ? format_replay(*recorded) : std::string();
  return replay_text.c_str();
}

// Room for a replay file of `size` bytes from the page, which writes it there.
EMSCRIPTEN_KEEPALIVE char* web_replay_buffer(int size) {
  incoming.assign(static_cast<std::size_t>(std::max(size, 0)), '\0');
  return incoming.data();
}

// Prepares the next run to play back the replay in web_replay_buffer. Returns "" or what is
// wrong with it, in one line naming the line at fault.
EMSCRIPTEN_KEEPALIVE const char* web_prepare_replay() {
  Replay parsed;
  error.clear();
  bool good = parse_replay(incoming, parsed, &error);
  incoming = {};
  if (!good) return error.c_str();
  next_replay = std::move(parsed);
  replay_ready = true;
  return "";
}

// Ends the player's run at the next emulated millisecond.
EMSCRIPTEN_KEEPALIVE void web_stop() { host.stop(); }

// A keydown: web_text holds its code and its key value. Returns what it meant, an Action
// (frontend/input_table.h): 0 nothing (the browser may have it), 1 a key for the program,
// 2 fullscreen, 3 screenshot; the window's other keys (4 and on) never reach the program.
EMSCRIPTEN_KEEPALIVE int web_key(int ctrl, int alt, int meta, int alt_graph, int repeat) {
  std::string_view code(text);
  std::string_view key(text + code.size() + 1);
  BrowserKeyState state{ctrl != 0, alt != 0, meta != 0, alt_graph != 0, repeat != 0};
  Input input = map_browser_key(code, key, state);
  if (input.action == Action::kKey) host.type(input.key);
  return static_cast<int>(input.action);
}

// The emulated milliseconds since the program started.
EMSCRIPTEN_KEEPALIVE double web_emulated_ms() { return static_cast<double>(pc_milliseconds(pc_now())); }

// The display mode the program has set: 3 for the text screens.
EMSCRIPTEN_KEEPALIVE int web_video_mode() { return pc_video_mode(); }

// The picture's geometry (frontend/picture_geometry.h), as the window has it. The 4:3 frame
// in an area of width x height: part 0 its x, 1 its y, 2 its width, 3 its height.
EMSCRIPTEN_KEEPALIVE int web_frame(int width, int height, int part) {
  Frame frame = frame_in(width, height);
  const int parts[] = {frame.x, frame.y, frame.width, frame.height};
  return part >= 0 && part < 4 ? parts[part] : 0;
}
// The whole factor that enlarges `source` pixels to cover `target`.
EMSCRIPTEN_KEEPALIVE int web_enlargement(int source, int target) { return enlargement(source, target); }
// A screenshot of a width x height picture: part 0 its width, 1 its height.
EMSCRIPTEN_KEEPALIVE int web_screenshot_size(int width, int height, int part) {
  ShotSize size = screenshot_size(width, height);
  return part == 0 ? size.width : size.height;
}

// A tap at (x, y) of the 320x200 picture.
EMSCRIPTEN_KEEPALIVE void web_tap(double x, double y) { host.type(tap_key(x, y)); }

// A pad's button by its index in the Gamepad API's standard mapping. Returns 0 for a button
// the game leaves alone.
EMSCRIPTEN_KEEPALIVE int web_pad_button(int index) {
  std::optional<PadButton> button = standard_pad_button(index);
  if (!button) return 0;
  host.type(pad_input(*button).key);
  return 1;
}

// A key by its key script name (web_text), for the page's buttons. Returns 0 for an unknown name.
EMSCRIPTEN_KEEPALIVE int web_type_named() {
  std::optional<KeyStroke> key = key_from_name(text);
  if (!key) return 0;
  host.type(*key);
  return 1;
}

// Prepares the next run as a scripted one: a key script in the headless machine's form,
// shot times as "MS MS ...", and a stop (negative: none). Returns "" or what is wrong.
EMSCRIPTEN_KEEPALIVE const char* web_prepare_script(const char* keys, const char* shots, double until_ms) {
  script = {};
  error.clear();
  if (!parse_key_script(keys, script.keys, &error)) return error.c_str();
  if (!parse_times(shots, script.shots_ms)) return (error = "shot times are whole milliseconds").c_str();
  if (until_ms >= 0) script.until_ms = static_cast<std::uint64_t>(until_ms);
  script_ready = true;
  return "";
}

}  // extern "C"
