// The page's PcHost for a player's run. Like the window's, it runs inside the program's
// busy waits, about once per emulated millisecond, and keeps emulated time in step with
// real time by yielding to the browser (the program's call stack is put aside meanwhile
// and taken up again). While the display changes, the program runs ahead to the browser's
// next frame and the page yields until that frame, then shows the display as it is at that
// moment; while it stays the same (a screen waiting for a key), the program runs further
// ahead and the page wakes less often. A key or tap ends the yield at once; the program
// gets it at the next emulated millisecond, and the frame it changes is shown as soon as it
// is drawn. A run either records a replay of the player's keys or plays one back, as the
// window does. (The page's test mode is ScriptHost's.)
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "frontend/key_feed.h"
#include "frontend/machine_start.h"
#include "frontend/pacer.h"
#include "frontend/replay.h"
#include "frontend/web/page_output.h"
#include "platform/pc.h"

namespace trelloquin {

class WebHost final : public PcHost {
 public:
  // After pc_power_on: a player's run, in real time from now, recorded as `start` says
  // (its arguments, speed and clock).
  void start(const MachineStart& start);
  // After pc_power_on: plays `replay` back in real time; the player's keys play no part, and
  // Esc ends it. The run ends at the replay's end.
  void start_playback(const Replay* replay);
  // The player's run so far as a replay (empty before the first run, and in a playback).
  std::optional<Replay> recorded() const;
  // Ends the run at the next emulated millisecond (a replay is to be played instead).
  void stop() { stop_ = true; }
  // The program has ended: show the display it left.
  void finish(EmuTime now) { output_.present(now, false); }

  EmuTime on_time(EmuTime now) override;
  void on_stdout(std::string_view bytes) override { output_.write_stdout(bytes); }
  void on_speaker(EmuTime now, bool on, std::uint32_t divisor) override;

  // A key from the page (keyboard, tap or button); the program gets it at the next
  // emulated millisecond.
  void type(KeyStroke key) { pending_.push_back(key); }

 private:
  void begin();
  void type_pending(EmuTime now);
  void present_if_due(EmuTime now, Pacer::Clock::time_point real);

  PageOutput output_;
  std::unique_ptr<Pacer> pacer_;
  bool slept_ = false;  // the last pacing yielded to the browser
  bool at_frame_ = false;  // yields last until the browser's next frame
  std::uint64_t seen_generation_ = 0;
  EmuTime last_change_ = 0;  // when the display last changed
  bool resumed_ = false;  // the page was hidden during the last sleep
  bool key_shown_at_once_ = false;  // a key was typed: the frame it changes goes out at once
  Pacer::Clock::time_point next_frame_{};
  Pacer::Clock::time_point next_service_{};
  std::deque<KeyStroke> pending_;
  bool stop_ = false;
  std::optional<ReplayRecorder> recorder_;  // a player's run
  const Replay* playback_ = nullptr;  // a replay's run
  KeyFeed replay_keys_;
};

}  // namespace trelloquin
