// The speaker through SDL audio: speaker changes, stamped with the real time at which
// they are due, are placed on the audio device's sample clock a small fixed latency
// later and rendered as a band-limited square wave, at the player's volume.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/audio_renderer.h"

namespace trelloquin {

class Trace;

class AudioOutput {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AudioOutput(Trace* trace) : trace_(trace) {}
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  ~AudioOutput() { close(); }

  // Opens the default audio device; on failure says why in *error.
  bool open(std::string* error);
  void close();
  bool is_open() const { return device_ != 0; }
  // The speaker changes at real time `due`: on at `frequency_hz`, or off.
  void speaker(Clock::time_point due, bool on, double frequency_hz);
  double latency_ms() const { return latency_ * 1000; }
  // The level: 1 as rendered, 0 silent. It glides to a new gain over one block, without a click.
  void set_gain(float gain) {
    gain_ = gain;
    if (device_ == 0) applied_gain_ = gain;  // before the device plays: no glide
  }
  // While paused the device plays nothing and no time passes for the sound.
  void pause(bool paused);

 private:
  struct Change {
    Clock::time_point due;
    bool on;
    double frequency;
  };
  struct Placed {  // for the trace: where a change went on the sample clock
    Clock::time_point due;
    std::int64_t sample;
  };
  static void callback(void* self, Uint8* stream, int length);
  void fill(float* out, int count);
  double seconds(Clock::time_point t) const { return std::chrono::duration<double>(t - origin_).count(); }

  Trace* trace_;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 48000;
  double latency_ = 0;  // seconds from a change being due to its sample being handed out
  Clock::time_point origin_ = Clock::now();
  std::mutex mutex_;
  std::vector<Change> changes_;  // waiting for the callback
  std::unique_ptr<AudioRenderer> renderer_;
  bool anchored_ = false;
  double anchor_ = 0;  // sample position at `origin_`, by the device's clock
  std::vector<Placed> placed_;
  std::atomic<float> gain_{1};
  float applied_gain_ = 1;  // the audio thread's: the gain at the end of the last block
};

}  // namespace trelloquin
