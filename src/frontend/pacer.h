// Keeps emulated time in step with real time for the hosts that run at a player's pace:
// sleeps while the program runs ahead, and drops the lag after a stall instead of racing.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/pc.h"

namespace trelloquin {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kMaxLag{100};  // behind by more: a stall, dropped

  explicit Pacer(std::uint64_t cycles_per_second);
  // Sleeps until real time has caught up with emulated time `now` (or drops a stall).
  void wait_for(EmuTime now);
  // Real time stood still for the program (the window was out of sight), or the program
  // stops running ahead: emulated time `now` is due now, and no stall is counted.
  void resume_at(EmuTime now);
  // The real time at which emulated time `now` is due.
  Clock::time_point due(EmuTime now) const;
  std::uint64_t stalls_dropped() const { return stalls_; }

 private:
  std::uint64_t cycles_per_second_;
  Clock::time_point origin_;  // real time of emulated time 0, moved on by dropped stalls
  std::uint64_t stalls_ = 0;
};

}  // namespace trelloquin
