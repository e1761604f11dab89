// Pacer: real-time pacing by sleeping.
#include "frontend/pacer.h"

#include <thread>

namespace trelloquin {

Pacer::Pacer(std::uint64_t cycles_per_second) : cycles_per_second_(cycles_per_second), origin_(Clock::now()) {}

Pacer::Clock::time_point Pacer::due(EmuTime now) const {
  auto nanoseconds = static_cast<std::int64_t>(static_cast<long double>(now) * 1e9L / cycles_per_second_);
  return origin_ + std::chrono::nanoseconds(nanoseconds);
}

void Pacer::resume_at(EmuTime now) { origin_ += Clock::now() - due(now); }

void Pacer::wait_for(EmuTime now) {
  Clock::time_point target = due(now);
  Clock::time_point real = Clock::now();
  if (real > target + kMaxLag) {
    origin_ += real - target;  // a stall: carry on from here rather than race to catch up
    ++stalls_;
    return;
  }
  if (target > real) std::this_thread::sleep_until(target);
}

}  // namespace trelloquin
