// power_on: a MachineStart as the PC's configuration.
#include "frontend/machine_start.h"

namespace trelloquin {

void power_on(const MachineStart& start, PcHost& host, const std::filesystem::path& directory) {
  PcConfig config;
  config.host = &host;
  config.directory = directory;
  config.readings_per_second = start.readings_per_second;
  config.clock_start_seconds = start.clock_start_seconds;
  config.clock_start_micros = start.clock_start_micros;
  pc_power_on(config);
}

}  // namespace trelloquin
