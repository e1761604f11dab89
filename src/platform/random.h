// The one random generator of the program: the minimal standard multiplicative generator
// (16807 mod 2^31 - 1), stepped with 16-bit halves, never seeded.
#pragma once

#include <cstdint>

namespace trelloquin {

constexpr std::int32_t kRandomStart = 7613941;  // the state at every program start

extern std::int32_t random_state;  // 1 to 2147483646, never 0

std::int16_t next_random();  // one step; a value from 0 to 32767

}  // namespace trelloquin
