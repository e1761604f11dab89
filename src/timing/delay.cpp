// calibrate_delay and delay: both loops do nothing but a clock reading and a counter step,
// so a reading costs the same when measured as when waited.
#include "timing/delay.h"

#include "platform/pc.h"

namespace trelloquin {

std::int16_t delay_unit;

std::int16_t delay_unit_from_count(std::uint16_t reading_count, std::uint16_t wrap_count) {
  // Each wrap adds 1024, not 65536 / 60: the original's arithmetic, kept on purpose.
  std::int32_t unit = reading_count / 60 + static_cast<std::int32_t>(wrap_count) * 1024;
  // A machine past 2,093,056 readings a second would wrap to a negative unit; hold it at the top.
  return static_cast<std::int16_t>(unit > 32767 ? 32767 : unit);
}

void calibrate_delay() {
  std::uint16_t reading_count = 0;
  std::uint16_t wrap_count = 0;
  char reference[10];
  char current[10];

  read_clock_text(reference);
  read_clock_text(current);
  // The second changed between those two readings: the later one starts the new second.
  if (current[7] != reference[7]) {
    for (int i = 0; i < 10; ++i) reference[i] = current[i];
  }
  // wait for a change of second
  while (current[7] == reference[7]) read_clock_text(reference);
  read_clock_text(current);
  // count one second
  while (current[7] == reference[7]) {
    if (++reading_count == 0) ++wrap_count;
    read_clock_text(current);
  }
  delay_unit = delay_unit_from_count(reading_count, wrap_count);
  read_video_mode();
}

void delay(std::int32_t n) {
  char scratch[10];
  for (std::int32_t i = 0; i < n; ++i) read_clock_text(scratch);
}

}  // namespace trelloquin
