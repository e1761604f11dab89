// Keeps emulated time in step with real time for the hosts that run at a player's pace
// (the window, the page, the headless machine's --realtime): the program may run a few
// milliseconds ahead, then the host sleeps until real time catches up; after a stall it
// carries on from where real time is instead of racing to catch up. The host passes in
// how it reads real time and how it sleeps, so a sleep can end early for a key.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/pc.h"

namespace trelloquin {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kMaxLag{100};  // behind by more: a stall, dropped

  // How the host reads real time and waits for it. `sleep_until` may return early.
  struct RealTime {
    std::function<Clock::time_point()> now;
    std::function<void(Clock::time_point)> sleep_until;
  };
  // The steady clock and a plain thread sleep.
  static RealTime thread_sleep();

  // The program may run up to `lead` ahead of real time before the host sleeps.
  Pacer(std::uint64_t cycles_per_second, Clock::duration lead, RealTime real);
  // At emulated time `now`: sleeps while the program is more than the lead ahead of real
  // time, and drops the lag when it is more than kMaxLag behind.
  void pace(EmuTime now) { pace(now, lead_); }
  // The same with a lead of the moment (the page lets the program run to its next frame).
  void pace(EmuTime now, Clock::duration lead);
  // Real time stood still for the program (the page was hidden): emulated time `now` is
  // due now, and no stall is counted.
  void resume_at(EmuTime now);
  // The real time at which emulated time `now` is due.
  Clock::time_point due(EmuTime now) const;
  std::uint64_t stalls_dropped() const { return stalls_; }

 private:
  Clock::duration since_origin(EmuTime now) const;

  std::uint64_t cycles_per_second_;
  Clock::duration lead_;
  RealTime real_;
  Clock::time_point origin_;  // real time of emulated time 0, moved on by dropped stalls
  std::uint64_t stalls_ = 0;
};

}  // namespace trelloquin
