// next_random: one step of the generator, with no 64-bit product or division.
#include "platform/random.h"

namespace trelloquin {

std::int32_t random_state = kRandomStart;

std::int16_t next_random() {
  auto state = static_cast<std::uint32_t>(random_state);
  std::uint32_t lo = 16807u * (state & 0xFFFF);
  std::uint32_t hi = 16807u * (state >> 16) + (lo >> 16);
  std::uint32_t x = ((hi & 0x7FFF) << 16) + (lo & 0xFFFF) + (hi >> 15);
  // 2^31 leaves remainder 1 modulo 2^31 - 1, so x is 16807 * state folded once.
  random_state = static_cast<std::int32_t>(x >= 2147483647u ? x - 2147483647u : x);
  auto low_word = static_cast<std::int16_t>(random_state & 0xFFFF);
  // The low word 0x8000 has no 16-bit negation; it yields 0 so the result stays 0-32767.
  if (low_word == -32768) return 0;
  return static_cast<std::int16_t>(low_word < 0 ? -low_word : low_word);
}

}  // namespace trelloquin
