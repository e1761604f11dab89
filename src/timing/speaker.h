// PC speaker tones through timer channel 2 (ports 0x42, 0x43) and the gate at port 0x61.
#pragma once

#include <cstdint>

namespace trelloquin {

// Starts a square wave of 1,193,180 Hz / divisor and leaves it sounding.
void tone_on(std::int16_t divisor);
// Clears the gate bits 0 and 1 of port 0x61, keeping the others.
void speaker_off();
// The divisor beep forms for a frequency: only multiples of 20 Hz, rounded down.
std::uint16_t beep_divisor(std::int16_t frequency);
// frequency for ticks of delay_unit readings, then silence.
void beep(std::int16_t frequency, std::int16_t ticks);

}  // namespace trelloquin
