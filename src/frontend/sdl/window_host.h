// The window's PcHost. The program is one thread of busy waits that calls the host back
// from inside them; so everything the window does happens in on_time, about once per
// emulated millisecond: sleep until real time catches up, take the host's events, and
// present a frame when a refresh is due and the display changed.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/pacer.h"
#include "frontend/sdl/audio.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/trace.h"
#include "frontend/sdl/video.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace trelloquin {

// Set by SIGINT and SIGTERM: the player leaves at the next deadline.
extern volatile std::sig_atomic_t stop_requested;

class WindowHost final : public PcHost {
 public:
  WindowHost(Video& video, AudioOutput& audio, Trace& trace) : video_(video), audio_(audio), trace_(trace) {}

  // After pc_power_on: real time starts now.
  void start();
  EmuTime on_time(EmuTime now) override;
  void on_stdout(std::string_view bytes) override;
  void on_speaker(EmuTime now, bool on, std::uint32_t divisor) override;

 private:
  void take_events(EmuTime now);
  bool handle_event(const SDL_Event& event, EmuTime now);  // true when it typed a key
  void wait_until(Pacer::Clock::time_point due, EmuTime now);
  void present_if_due(EmuTime now);
  bool display_changed(EmuTime now);
  void save_screenshot(EmuTime now);

  Video& video_;
  AudioOutput& audio_;
  Trace& trace_;
  KeyboardMapper keyboard_;
  std::unique_ptr<Pacer> pacer_;
  EmuTime step_ = 1;  // an emulated millisecond
  bool leaving_ = false;  // PlayerLeaves thrown once; the farewell runs after it
  Pacer::Clock::duration refresh_{};
  Pacer::Clock::time_point next_frame_{};
  Pacer::Clock::time_point next_service_{};
  std::vector<std::uint8_t> shown_;  // what the last frame was made of
  std::vector<std::uint8_t> current_;
  Picture picture_;
  EmuTime next_pace_ = 0;
  EmuTime pacing_at_ = 0;  // the emulated time the pacer is sleeping at
};

}  // namespace trelloquin
