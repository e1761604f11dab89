// AudioOutput: the sample clock is tied to real time by the callbacks themselves. Each
// callback renders the block that the device will play next; the host's steady clock at
// that moment, against the number of samples rendered so far, gives (smoothed) where real
// time t falls on the sample clock. A change due at t is rendered at t + latency, where
// the latency covers one block plus a little jitter, so it is never placed in a block
// that has already gone.
#include "frontend/sdl/audio.h"

#include <algorithm>
#include <cmath>

#include "frontend/sdl/trace.h"

namespace trelloquin {

namespace {

constexpr int kWantedRate = 48000;
constexpr int kWantedBlock = 256;  // samples a callback: about 5 ms
constexpr double kJitter = 0.002;  // seconds of slack for late callbacks
constexpr double kSmoothing = 0.05;  // how fast the clock tie follows the callbacks
constexpr double kLostTie = 0.05;  // seconds off: the device stalled, tie again

}  // namespace

bool AudioOutput::open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kWantedBlock;
  want.callback = &AudioOutput::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = have.freq;
  latency_ = static_cast<double>(have.samples) / rate_ + kJitter + static_cast<double>(AudioRenderer::kDelay) / rate_;
  renderer_ = std::make_unique<AudioRenderer>(rate_);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::speaker(Clock::time_point due, bool on, double frequency_hz) {
  if (device_ == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  changes_.push_back({due, on, frequency_hz});
}

void AudioOutput::pause(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioOutput::callback(void* self, Uint8* stream, int length) {
  static_cast<AudioOutput*>(self)->fill(reinterpret_cast<float*>(stream), length / static_cast<int>(sizeof(float)));
}

void AudioOutput::fill(float* out, int count) {
  Clock::time_point called = Clock::now();
  double start = static_cast<double>(renderer_->position());
  double tie = start - seconds(called) * rate_;  // sample position at the origin, by this callback
  if (!anchored_ || std::abs(tie - anchor_) > kLostTie * rate_) {
    anchor_ = tie;
    anchored_ = true;
  } else {
    anchor_ += kSmoothing * (tie - anchor_);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Change& change : changes_) {
      // where the change is due on the sample clock, before the renderer's own delay
      double at = anchor_ + (seconds(change.due) + latency_) * rate_ - AudioRenderer::kDelay;
      renderer_->schedule(at, change.on, change.frequency);
      if (trace_ != nullptr && trace_->on()) {
        auto sample = static_cast<std::int64_t>(std::ceil(std::max(at, start - 1))) + AudioRenderer::kDelay;
        placed_.push_back({change.due, sample});
      }
    }
    changes_.clear();
  }
  renderer_->render(out, count);
  float gain = gain_, from = applied_gain_;
  for (int i = 0; i < count; ++i)
    out[i] *= from + (gain - from) * static_cast<float>(i + 1) / static_cast<float>(count);
  applied_gain_ = gain;
  if (!placed_.empty()) {
    auto end = static_cast<std::int64_t>(start) + count;
    auto first = static_cast<std::int64_t>(start);
    std::erase_if(placed_, [&](const Placed& placed) {
      if (placed.sample >= end) return false;
      // handed to the device with this block, so many samples into it
      double handed = static_cast<double>(std::max<std::int64_t>(placed.sample - first, 0)) / rate_;
      trace_->line("sound %lld %lld", trace_->us(placed.due),
                   trace_->us(called) + static_cast<long long>(handed * 1e6));
      return true;
    });
  }
}

}  // namespace trelloquin
