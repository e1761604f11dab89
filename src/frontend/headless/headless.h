// The headless machine: runs the real program on the emulated PC as fast as the host can,
// with scripted keys, and records its screens, sounds, standard output and game states.
// Same inputs, same outputs, byte for byte. Used by trelloquin-headless, tests and benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/key_script.h"
#include "frontend/machine_start.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace trelloquin {

struct HeadlessConfig : MachineStart {
  std::filesystem::path directory = ".";
  std::vector<ScriptedKey> keys;
  std::vector<std::uint64_t> shot_times_ms;  // pictures of the display at these moments
  std::optional<std::uint64_t> until_ms;  // stop there with status 124
  std::optional<std::uint64_t> autoplay_ms;  // the automatic player's reaction time
  bool state_log = false;
  bool realtime = false;
  std::function<void(std::string_view)> stdout_sink;  // also given the output as it comes
  // Called at every keyboard poll, before the key buffer is read: a test's own player.
  std::function<void(EmuTime)> poll_observer;
  // When set, called at each shot's moment in place of taking it (with the shot's index in
  // shot_times_ms), to look at the display itself; the result then keeps no shots. A long
  // run shot every frame needs no memory for its pictures.
  std::function<void(std::size_t, EmuTime)> shot_observer;
  // Called at every change of the speaker, with the time to the cycle: on at
  // kTimerHz / divisor, or off.
  std::function<void(EmuTime, bool, std::uint32_t)> speaker_observer;
};

struct Shot {
  std::uint64_t ms;
  Picture picture;
};

struct HeadlessResult {
  int status = 0;
  std::string stdout_bytes;
  std::vector<Shot> shots;  // in the order of shot_times_ms (none with a shot_observer)
  std::vector<std::string> sound_log;  // "MS on FREQUENCY_HZ" / "MS off"
  std::vector<std::string> state_log;  // one JSON object a line
  EmuTime end_time = 0;
};

constexpr int kHaltStatus = 124;  // the program was still running at --until

HeadlessResult run_headless(const HeadlessConfig& config);

}  // namespace trelloquin
