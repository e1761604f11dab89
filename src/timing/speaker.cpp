// tone_on, speaker_off and beep.
#include "timing/speaker.h"

#include "platform/pc.h"
#include "timing/delay.h"

namespace trelloquin {

void tone_on(std::int16_t divisor) {
  port_write(0x43, 0xB6);  // channel 2, low byte then high byte, square wave, binary
  port_write(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
  port_write(0x42, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
  port_write(0x61, port_read(0x61) | 3);  // open the gate and connect the speaker
}

void speaker_off() { port_write(0x61, port_read(0x61) & 0xFC); }

std::uint16_t beep_divisor(std::int16_t frequency) {
  // Below 40 Hz the divisor cannot be formed in 16 bits (or at all): sound 40 Hz.
  std::int32_t twentieths = frequency < 40 ? 2 : frequency / 20;
  return static_cast<std::uint16_t>(59659 / twentieths);
}

void beep(std::int16_t frequency, std::int16_t ticks) {
  tone_on(static_cast<std::int16_t>(beep_divisor(frequency)));
  delay(static_cast<std::int32_t>(ticks) * delay_unit);
  speaker_off();
}

}  // namespace trelloquin
