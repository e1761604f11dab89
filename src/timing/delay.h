// The calibrated busy wait: every pause of the program is a number of clock readings.
// Leans on read_clock_text; delay_unit is set once at start-up and only read afterwards.
#pragma once

#include <cstdint>

namespace trelloquin {

extern std::int16_t delay_unit;  // clock readings per tick, about a sixtieth of a second

// Counts the clock readings of one second of the DOS clock and keeps a sixtieth of it.
void calibrate_delay();
// delay_unit for a measured second: the 16-bit reading count and its wrap count.
std::int16_t delay_unit_from_count(std::uint16_t reading_count, std::uint16_t wrap_count);
// n clock readings and nothing else; nothing for n of 0 or less. Counts are 32 bits wide
// so that tick products never wrap to a negative pause.
void delay(std::int32_t n);

}  // namespace trelloquin
