// Pacer: real-time pacing with the host's own clock and sleep.
#include "frontend/pacer.h"

#include <thread>
#include <utility>

namespace trelloquin {

Pacer::RealTime Pacer::thread_sleep() {
  return RealTime{[] { return Clock::now(); }, [](Clock::time_point until) { std::this_thread::sleep_until(until); }};
}

Pacer::Pacer(std::uint64_t cycles_per_second, Clock::duration lead, RealTime real)
    : cycles_per_second_(cycles_per_second), lead_(lead), real_(std::move(real)), origin_(real_.now()) {}

Pacer::Clock::duration Pacer::since_origin(EmuTime now) const {
  auto nanoseconds = static_cast<std::int64_t>(static_cast<long double>(now) * 1e9L / cycles_per_second_);
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds));
}

Pacer::Clock::time_point Pacer::due(EmuTime now) const { return origin_ + since_origin(now); }

void Pacer::pace(EmuTime now, Clock::duration lead) {
  Clock::time_point target = due(now);
  Clock::time_point real = real_.now();
  if (real > target + kMaxLag) {
    origin_ += real - target;  // a stall: carry on from here rather than race to catch up
    ++stalls_;
    return;
  }
  if (target - real > lead) real_.sleep_until(target);
}

void Pacer::resume_at(EmuTime now) { origin_ = real_.now() - since_origin(now); }

}  // namespace trelloquin
