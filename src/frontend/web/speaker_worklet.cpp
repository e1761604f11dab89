// The speaker's renderer for the page's AudioWorklet: the window's band-limited square
// wave, built into a small WebAssembly module of its own that the worklet instantiates.
// The worklet feeds it speaker changes placed on its sample clock and takes blocks.
#include <emscripten.h>

#include <memory>

#include "frontend/audio_renderer.h"

namespace {

constexpr int kMaxBlock = 1024;  // samples a render call may ask for
std::unique_ptr<trelloquin::AudioRenderer> renderer;
float block[kMaxBlock];

}  // namespace

extern "C" {

// A fresh renderer at the context's sample rate; returns where blocks are rendered to.
EMSCRIPTEN_KEEPALIVE float* speaker_start(int sample_rate) {
  renderer = std::make_unique<trelloquin::AudioRenderer>(sample_rate);
  return block;
}

// A change at sample `at` of the renderer's own clock (0 is its first sample).
EMSCRIPTEN_KEEPALIVE void speaker_schedule(double at, int on, double frequency_hz) {
  if (renderer) renderer->schedule(at, on != 0, frequency_hz);
}

// Renders the next `count` samples into the block; returns the renderer's position after them.
EMSCRIPTEN_KEEPALIVE double speaker_render(int count) {
  if (!renderer || count < 0 || count > kMaxBlock) return -1;
  renderer->render(block, count);
  return static_cast<double>(renderer->position());
}

}  // extern "C"
