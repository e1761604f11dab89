// trelloquin-bench: how fast the headless machine runs the program, and what the picture
// loader and the fades cost on the host. Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "flow/main_loop.h"
#include "frontend/headless/headless.h"
#include "game/game_loop.h"
#include "graphics/modes.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "platform/pc.h"
#include "timing/delay.h"

using namespace trelloquin;
using Clock = std::chrono::steady_clock;

namespace {

// Wall-clock seconds since `start`, as a double, from the steady clock.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Tries "data", then "../data", then the source tree's data folder, and returns the first that
// holds all.bmp; when none does, it falls back to the current folder.
std::filesystem::path data_dir() {
  for (std::filesystem::path dir : {"data", "../data", TRELLOQUIN_SOURCE_DIR "/data"}) {
    if (std::filesystem::exists(dir / "all.bmp")) return dir;
  }
  return ".";
}

// Takes the config by value, so setting until_ms here leaves the caller's copy alone. The figure
// is emulated seconds reached, read from result.end_time, divided by wall seconds taken.
void emulated_per_wall(const char* what, HeadlessConfig config, std::uint64_t emulated_ms) {
  config.until_ms = emulated_ms;
  Clock::time_point start = Clock::now();
  HeadlessResult result = run_headless(config);
  double wall = seconds_since(start);
  double emulated = static_cast<double>(pc_milliseconds(result.end_time)) / 1000.0;
  std::printf("%-44s %8.0f emulated s per wall s (%.0f s in %.3f s)\n", what, emulated / wall, emulated, wall);
}

void long_delays() {
  pc_power_on(PcConfig{});
  // delay_unit is set directly instead of through calibrate_delay, so every run of this loop asks
  // for the same delays.
  delay_unit = 666;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < 60 * 60; ++i) delay(delay_unit);  // 60 s of ticks
  double wall = seconds_since(start);
  double emulated = static_cast<double>(pc_milliseconds(pc_now())) / 1000.0;
  std::printf("%-44s %8.0f emulated s per wall s (%.0f s in %.3f s)\n", "long delays", emulated / wall, emulated, wall);
}

void picture_loads(bool mono) {
  PcConfig config;
  config.directory = data_dir();
  pc_power_on(config);
  // mono_mode is set for these loads only and put back to 0 at the end, so the later benchmarks
  // run with the colour display.
  mono_mode = mono ? 1 : 0;
  if (mono) {
    set_mono_graphics();
  } else {
    set_colour_graphics();
  }
  for (const char* name : {"all.bmp", "screen.bmp"}) {
    const int rounds = 50;
    Clock::time_point start = Clock::now();
    // Each picture is loaded 50 times, and the printed figure is the mean time of one load in
    // milliseconds.
    for (int i = 0; i < rounds; ++i) load_picture(name);
    std::printf("load %-10s in the %-13s display %8.3f ms\n", name, mono ? "two-colour" : "256-colour",
                seconds_since(start) * 1000 / rounds);
  }
  mono_mode = 0;
}

void fade_work() {
  pc_power_on(PcConfig{});
  set_colour_graphics();
  delay_unit = 0;  // the palette work alone, without its pauses
  const int rounds = 200;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    fade_in(2);
    fade_out(2);
  }
  std::printf("%-44s %8.3f ms\n", "fade in + fade out, palette work", seconds_since(start) * 1000 / rounds);
}

void frame_work() {
  // A machine so slow that every wait is one reading: a frame's time is its drawing.
  HeadlessConfig config;
  config.directory = data_dir();
  config.readings_per_second = 250;
  config.autoplay_ms = 0;
  config.until_ms = 3'600'000;
  long polls = 0;
  Clock::time_point started;
  // Polls are counted only once game_in_progress is set. The wall clock starts at the first
  // counted poll, and the 100000th ends run_headless by throwing MachineHalt.
  config.poll_observer = [&](EmuTime) {
    if (!game_in_progress) return;
    if (polls++ == 0) started = Clock::now();
    if (polls == 5 * 20000) throw MachineHalt{kHaltStatus};
  };
  run_headless(config);
  // The divisions count five polls as one frame: 100000 polls give 20000 frames, and the time per
  // frame is printed in microseconds.
  std::printf("%-44s %8.2f us\n", "one frame's work without its waits", seconds_since(started) * 1e6 / (polls / 5.0));
}

}  // namespace

int main() {
  std::printf("Trelloquin benchmarks (data from %s)\n", data_dir().c_str());
  emulated_per_wall("title screen wait", HeadlessConfig{}, 300'000);
  long_delays();
  HeadlessConfig game;
  game.directory = data_dir();
  game.autoplay_ms = 120;
  emulated_per_wall("autoplayed game", game, 600'000);
  picture_loads(false);
  picture_loads(true);
  fade_work();
  frame_work();
  return 0;
}
