// How a machine starts: the program's command line, the machine's speed and the time of day
// on its clock. The program is deterministic on emulated time, so the same start and the
// same keys at the same emulated milliseconds give the same session, screen for screen and
// byte for byte, in every host. A replay, the headless machine's configuration and the
// window's session each begin with one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace trelloquin {

struct MachineStart {
  std::vector<std::string> arguments;  // the program's command line words
  std::uint32_t readings_per_second = kDefaultReadingsPerSecond;
  std::uint32_t clock_start_seconds = 12 * 3600;  // the time of day at power-on
  std::uint32_t clock_start_micros = 0;  // and the fraction of its second
};

// Powers the PC on as `start` says, for `host`, with the pictures in `directory`.
void power_on(const MachineStart& start, PcHost& host, const std::filesystem::path& directory);

}  // namespace trelloquin
