// The page's PcHost. Like the window's, it runs inside the program's busy waits, about once
// per emulated millisecond, and keeps emulated time in step with real time by yielding to
// the browser (the program's call stack is put aside meanwhile and taken up again). While
// the display changes, the program runs ahead to the browser's next frame and the page
// yields until that frame, then shows the display as it is at that moment; while it stays
// the same (a screen waiting for a key), the program runs further ahead and the page wakes
// less often. A key or tap ends the yield at once; the program gets it at the next emulated
// millisecond, and the frame it changes is shown as soon as it is drawn. A scripted run (the page's test mode) does the same without real time:
// keys at emulated milliseconds, pictures taken at others, as the headless machine does.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "frontend/key_feed.h"
#include "frontend/key_script.h"
#include "frontend/pacer.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace trelloquin {

class WebHost final : public PcHost {
 public:
  struct Script {
    std::vector<ScriptedKey> keys;
    std::vector<std::uint64_t> shots_ms;
    std::optional<std::uint64_t> until_ms;  // stop there with the headless machine's status 124
  };

  // After pc_power_on: a player's run, in real time from now.
  void start_play();
  // After pc_power_on: a scripted run, as fast as it goes.
  void start_script(Script script);
  // The program has ended: show the display it left, and take the shots still due.
  void finish(EmuTime now);

  EmuTime on_time(EmuTime now) override;
  void on_stdout(std::string_view bytes) override;
  void on_speaker(EmuTime now, bool on, std::uint32_t divisor) override;

  // A key from the page (keyboard, tap or button); the program gets it at the next
  // emulated millisecond.
  void type(KeyStroke key) { pending_.push_back(key); }

 private:
  EmuTime play(EmuTime now);
  EmuTime run_script(EmuTime now);
  void type_pending(EmuTime now);
  void present_if_due(EmuTime now, Pacer::Clock::time_point real);
  bool display_changed(EmuTime now) const;
  void present(EmuTime now, bool shot);
  void take_shot(EmuTime now);

  // a player's run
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
  // a scripted run
  bool scripted_ = false;
  Script script_;
  KeyFeed keys_;
  std::vector<std::pair<EmuTime, std::size_t>> shot_order_;  // (due, index into the shots)
  std::size_t next_shot_ = 0;
  EmuTime until_ = 0;
  EmuTime next_yield_ = 0;
  // the display as last shown
  std::uint64_t shown_generation_ = 0;
  int shown_blink_ = -1;
  int shown_mode_ = -1;
  Picture picture_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace trelloquin
