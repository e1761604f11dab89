// The PC speaker as a band-limited square wave. Speaker changes are placed on a sample
// clock (fractional positions); every step of the wave (each half-period edge, and the
// speaker going on or off) is drawn with a band-limited step (a windowed-sinc BLEP), so
// high tones do not alias into audible whistles. No SDL here: the window's audio callback
// feeds it, and the tests drive it directly.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

namespace trelloquin {

class AudioRenderer {
 public:
  static constexpr float kDefaultAmplitude = 0.2f;  // a moderate level, not full scale
  static constexpr int kStepWidth = 32;  // samples a band-limited step spreads over
  // The output lags the signal by half a step's width: a change scheduled at sample
  // position p shows around output sample p + kDelay.
  static constexpr int kDelay = kStepWidth / 2;

  explicit AudioRenderer(int sample_rate, float amplitude = kDefaultAmplitude);

  // A speaker change at sample position `at` on the output clock (before the fixed delay).
  // Changes must come in order of time; one in the past takes effect at once.
  // A tone above the audible band sounds as silence.
  void schedule(double at, bool on, double frequency_hz);
  // Renders the next `count` samples.
  void render(float* out, int count);
  // Samples rendered so far: the position of the next output sample.
  std::int64_t position() const { return position_; }
  int sample_rate() const { return sample_rate_; }

 private:
  struct Change {
    double at;
    bool on;
    double frequency;
  };
  void add_step(double at, float height);
  void advance_wave(double to);
  void apply(const Change& change);

  int sample_rate_;
  float amplitude_;
  std::deque<Change> changes_;
  std::int64_t position_ = 0;  // next output sample
  double generated_ = 0;  // the signal is generated up to this time (output clock minus kDelay)
  // the wave
  bool sounding_ = false;
  double half_period_ = 0;  // samples
  double next_edge_ = 0;  // time of the next half-period edge
  float level_ = 0;  // the naive (unfiltered) level after everything generated so far
  // per sample: the naive level, and the band-limiting corrections of steps nearby
  static constexpr int kRing = 64;  // > kStepWidth + 2, a power of two
  std::array<float, kRing> naive_{};
  std::array<float, kRing> correction_{};
};

}  // namespace trelloquin
