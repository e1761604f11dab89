// The speaker's sound as the window plays it: pitch, timing, level, and no aliasing.
#include "frontend/audio_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "platform/pc.h"

using trelloquin::AudioRenderer;
using trelloquin::kTimerHz;

namespace {

// The renderer's output rate, and also the rate measured_frequency and stray_energy_db assume when
// turning samples into hertz.
constexpr int kRate = 48000;

// Block sizes are 173 plus done mod 300, capped by what remains: 173, then 346, then 392 (173 +
// 519 % 300). Block edges therefore fall at irregular sample positions, and the sound must not
// depend on them.
std::vector<float> render(AudioRenderer& renderer, int count) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  // in uneven blocks, as an audio device asks for them
  for (int done = 0; done < count;) {
    int block = std::min(count - done, 173 + done % 300);
    renderer.render(samples.data() + done, block);
    done += block;
  }
  return samples;
}

// Frequency from rising zero crossings over [from, to).
double measured_frequency(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      // s[i-1] is negative and the denominator is negative, so the fraction lies in (0, 1]. For
      // -0.1 then 0.3, the crossing is at i-1 + 0.25.
      double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  // This counts crossings-1 whole periods between the first and last crossing. At 1000 Hz a
  // crossing comes every 48 samples, so 100 crossings span 4752 samples, and 99 * 48000 / 4752 =
  // 1000.
  return crossings < 2 ? 0 : (crossings - 1) * kRate / (last - first);
}

TEST(AudioRenderer, ToneSoundsAtTheTimersFrequency) {
  // 29829 is what beep_divisor returns below 40 Hz (59659 / 2). Each measurement starts at sample
  // 1000 to skip the onset, and must be within 0.2%.
  for (std::uint32_t divisor : {29829u, 5423u, 2711u, 1193u, 300u}) {
    double frequency = static_cast<double>(kTimerHz) / divisor;
    AudioRenderer renderer(kRate);
    // Change times are in samples; the next test compares them with sample indices plus kDelay.
    renderer.schedule(100.0, true, frequency);
    std::vector<float> s = render(renderer, kRate);
    EXPECT_NEAR(measured_frequency(s, 1000, s.size()), frequency, frequency * 0.002) << "divisor " << divisor;
  }
}

TEST(AudioRenderer, ToneStartsAndStopsWhereItsChangesSay) {
  AudioRenderer renderer(kRate);
  const double on = 2000.4, off = 6800.7;
  renderer.schedule(on, true, 440);
  renderer.schedule(off, false, 0);
  std::vector<float> s = render(renderer, 10000);
  // The first and last samples above 0.02 mark where the tone is audible.
  auto first_loud = std::find_if(s.begin(), s.end(), [](float x) { return std::abs(x) > 0.02f; }) - s.begin();
  auto last_loud = s.rend() - std::find_if(s.rbegin(), s.rend(), [](float x) { return std::abs(x) > 0.02f; }) - 1;
  // a band-limited step rises over a few samples around its time, a fixed delay later
  EXPECT_NEAR(static_cast<double>(first_loud), on + AudioRenderer::kDelay, 3);
  EXPECT_NEAR(static_cast<double>(last_loud), off + AudioRenderer::kDelay, 3);
  // silence outside, a moderate level inside
  float peak = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The window around each delayed step reaches kDelay samples on either side. Only samples
    // outside both that window and the sounding span must be below 1e-4.
    bool near_a_step = std::abs(static_cast<double>(i) - on - AudioRenderer::kDelay) < AudioRenderer::kDelay ||
                       std::abs(static_cast<double>(i) - off - AudioRenderer::kDelay) < AudioRenderer::kDelay;
    bool inside = static_cast<double>(i) > on + AudioRenderer::kDelay && static_cast<double>(i) < off + AudioRenderer::kDelay;
    if (!inside && !near_a_step) {
      ASSERT_LT(std::abs(s[i]), 1e-4f) << "sample " << i;
    }
    peak = std::max(peak, std::abs(s[i]));
  }
  // The level must be audible but stay well below full scale: a peak between 0.15 and 0.3.
  EXPECT_GT(peak, 0.15f);
  EXPECT_LT(peak, 0.3f);
}

TEST(AudioRenderer, ChangesInThePastTakeEffectAtOnceAndUltrasoundIsSilent) {
  AudioRenderer renderer(kRate);
  // After 5000 samples, a change at sample 10 lies in the past. It must start in the next block,
  // which is measured from sample 200.
  render(renderer, 5000);
  renderer.schedule(10.0, true, 1000);  // long gone: starts now
  std::vector<float> s = render(renderer, 4800);
  EXPECT_NEAR(measured_frequency(s, 200, s.size()), 1000, 2);
  renderer.schedule(0.0, true, kTimerHz / 2.0);  // divisor 2: far above hearing
  std::vector<float> quiet = render(renderer, 2000);
  // kTimerHz / 2 is far above 24 kHz, the highest frequency 48,000 samples a second can carry.
  // Only the first kStepWidth samples may carry the step itself; after that the output must be
  // silent.
  for (std::size_t i = AudioRenderer::kStepWidth; i < quiet.size(); ++i) ASSERT_LT(std::abs(quiet[i]), 1e-4f);
}

// Energy away from a tone's odd harmonics, relative to all of it, below 20 kHz, in dB.
double stray_energy_db(const std::vector<float>& s, double frequency) {
  // The FFT below needs a power-of-two length. The window keeps spectral leakage from being
  // counted as stray energy.
  const std::size_t n = 16384;
  const double pi = std::acos(-1.0);
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n; ++i) {  // Blackman-Harris window
    double w = 0.35875 - 0.48829 * std::cos(2 * pi * i / n) + 0.14128 * std::cos(4 * pi * i / n) -
               0.01168 * std::cos(6 * pi * i / n);
    x[i] = s[i] * w;
  }
  // Bit-reversal permutation. j advances as a counter with its bits reversed, and each pair is
  // swapped only once, when i < j.
  for (std::size_t i = 1, j = 0; i < n; ++i) {  // iterative FFT
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // Butterflies over spans of doubling length, with the twiddle factor rotating by -2π/len at each
  // step.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> step = std::polar(1.0, -2 * pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        std::complex<double> a = x[i + k], b = x[i + k + len / 2] * w;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
      }
    }
  }
  // Each bin is 48000 / 16384, about 2.93 Hz. The sum starts at bin 1, which leaves out the DC
  // term.
  double bin_hz = static_cast<double>(kRate) / n, total = 0, stray = 0;
  for (std::size_t k = 1; k * bin_hz < 20000; ++k) {
    double power = std::norm(x[k]), hz = static_cast<double>(k) * bin_hz;
    total += power;
    // For hz = 3.4f: (3.4 - 1) / 2 = 1.2, which rounds to 1, giving harmonic 3. A bin counts as
    // stray when it lies more than 8 bins (about 23 Hz) from that harmonic.
    double harmonic = std::round((hz / frequency - 1) / 2) * 2 + 1;  // nearest odd multiple
    if (std::abs(hz - harmonic * frequency) > 8 * bin_hz) stray += power;
  }
  return 10 * std::log10(stray / total);
}

TEST(AudioRenderer, HighToneHasNoAliasing) {
  // 3977 Hz: a naive square at 48 kHz folds its upper harmonics all over the band
  double frequency = static_cast<double>(kTimerHz) / 300;
  AudioRenderer renderer(kRate);
  renderer.schedule(0.0, true, frequency);
  std::vector<float> s = render(renderer, 20000);
  // Dropping the first 1000 samples leaves 19,000, enough for the 16,384-point transform. -60 dB
  // means the stray energy is a millionth of the total.
  std::vector<float> steady(s.begin() + 1000, s.end());
  EXPECT_LT(stray_energy_db(steady, frequency), -60);
}

}  // namespace
