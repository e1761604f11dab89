// AudioRenderer: the speaker's square wave, built from band-limited steps.
//
// A square wave is a run of steps. Drawn naively at the sample rate, the steps of a high
// tone land on whole samples and the error aliases into whistles. Here every step is
// the naive step plus a short correction: the difference between a windowed-sinc step
// (band-limited below 0.42 of the sample rate) and the naive one, read from a table at
// the step's fractional position. The output runs kDelay samples behind the signal so
// that the correction can reach both sides of a step.
#include "frontend/audio_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trelloquin {

namespace {

constexpr int kOversample = 256;  // table entries per sample
constexpr double kCutoff = 0.42;  // of the sample rate: the step's band limit
constexpr double kHighestTone = 20000;  // Hz; a higher tone is inaudible: silence

// The correction of a unit step at 0, sampled at x = -kDelay .. +kDelay in steps of
// 1/kOversample: band-limited step minus naive step.
const std::vector<float>& step_correction() {
  static const std::vector<float> table = [] {
    constexpr int half = AudioRenderer::kDelay;
    constexpr int size = AudioRenderer::kStepWidth * kOversample + 1;
    const double pi = std::acos(-1.0);
    std::vector<double> impulse(size);
    for (int i = 0; i < size; ++i) {
      double x = static_cast<double>(i) / kOversample - half;
      double sinc = x == 0 ? 1.0 : std::sin(2 * pi * kCutoff * x) / (2 * pi * kCutoff * x);
      double w = static_cast<double>(i) / (size - 1);  // Blackman window over the width
      double window = 0.42 - 0.5 * std::cos(2 * pi * w) + 0.08 * std::cos(4 * pi * w);
      impulse[i] = sinc * window;
    }
    // integrate (trapezoids) into a step that rises from 0 to 1
    std::vector<double> step(size, 0.0);
    for (int i = 1; i < size; ++i) step[i] = step[i - 1] + 0.5 * (impulse[i - 1] + impulse[i]);
    double total = step[size - 1];
    std::vector<float> correction(size);
    for (int i = 0; i < size; ++i) {
      double naive = i >= half * kOversample ? 1.0 : 0.0;
      correction[i] = static_cast<float>(step[i] / total - naive);
    }
    correction[size - 1] = 0;
    correction[0] = 0;
    return correction;
  }();
  return table;
}

// The correction at offset x (samples from the step), |x| <= kDelay, interpolated.
float correction_at(double x) {
  const std::vector<float>& table = step_correction();
  double position = (x + AudioRenderer::kDelay) * kOversample;
  if (position <= 0 || position >= static_cast<double>(table.size() - 1)) return 0;
  auto index = static_cast<std::size_t>(position);
  auto fraction = static_cast<float>(position - static_cast<double>(index));
  return table[index] + (table[index + 1] - table[index]) * fraction;
}

}  // namespace

AudioRenderer::AudioRenderer(int sample_rate, float amplitude) : sample_rate_(sample_rate), amplitude_(amplitude) {
  step_correction();  // build the table now, not in the audio callback
  generated_ = static_cast<double>(-1);
}

void AudioRenderer::schedule(double at, bool on, double frequency_hz) {
  if (!changes_.empty()) at = std::max(at, changes_.back().at);
  changes_.push_back({at, on, frequency_hz});
}

// A step of `height` at time `at`: the naive level changes at `at` (the caller keeps
// level_), and the samples around it get the band-limiting correction.
void AudioRenderer::add_step(double at, float height) {
  auto first = static_cast<std::int64_t>(std::floor(at - kDelay)) + 1;
  auto last = static_cast<std::int64_t>(std::floor(at + kDelay));
  for (std::int64_t m = first; m <= last; ++m) {
    correction_[static_cast<std::size_t>(m & (kRing - 1))] += height * correction_at(static_cast<double>(m) - at);
  }
}

void AudioRenderer::advance_wave(double to) {
  while (sounding_ && next_edge_ <= to) {
    float height = level_ > 0 ? -2 * amplitude_ : 2 * amplitude_;
    add_step(next_edge_, height);
    level_ += height;
    next_edge_ += half_period_;
  }
}

void AudioRenderer::apply(const Change& change) {
  double at = std::max(change.at, generated_);
  advance_wave(at);
  bool audible = change.on && change.frequency > 0 && change.frequency <= kHighestTone &&
                 change.frequency < kCutoff * sample_rate_;
  if (audible) {
    double half_period = sample_rate_ / (2 * change.frequency);
    if (!sounding_) {  // the wave starts with its high half
      add_step(at, amplitude_ - level_);
      level_ = amplitude_;
      next_edge_ = at + half_period;
      sounding_ = true;
    } else {  // a new pitch, carrying on from the same point of the wave
      double left = (next_edge_ - at) / half_period_;
      next_edge_ = at + left * half_period;
    }
    half_period_ = half_period;
  } else {
    if (level_ != 0) add_step(at, -level_);
    level_ = 0;
    sounding_ = false;
  }
}

void AudioRenderer::render(float* out, int count) {
  for (int i = 0; i < count; ++i) {
    std::int64_t n = position_;
    auto now = static_cast<double>(n);
    while (!changes_.empty() && changes_.front().at <= now) {
      apply(changes_.front());
      changes_.pop_front();
    }
    advance_wave(now);
    generated_ = now;
    naive_[static_cast<std::size_t>(n & (kRing - 1))] = level_;
    auto shown = static_cast<std::size_t>((n - kDelay) & (kRing - 1));
    out[i] = naive_[shown] + correction_[shown];
    correction_[shown] = 0;
    ++position_;
  }
}

}  // namespace trelloquin
