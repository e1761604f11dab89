// WindowHost: pacing, events, frames and sound for the window.
#include "frontend/sdl/window_host.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "frontend/png_image.h"
#include "frontend/sdl/x11_guard.h"

namespace trelloquin {

volatile std::sig_atomic_t stop_requested = 0;

namespace {

constexpr std::uint64_t kPaceTraceMs = 100;  // a pace line every so many emulated ms
// How far the program may run ahead of real time before the host sleeps. Sleeping in
// slices of a few milliseconds instead of one keeps the busy waits cheap; a key still
// reaches the program at once, since a host event ends the sleep.
constexpr auto kMaxLead = std::chrono::milliseconds(5);
constexpr auto kServiceInterval = std::chrono::milliseconds(1);

bool text_mode(int mode) { return mode < 4 || mode == 7; }

std::uint64_t picture_hash(const Picture& picture) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (std::uint8_t byte : picture.rgb) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// A file name for a screenshot that is not taken yet: trelloquin-YYYYMMDD-HHMMSS[-N].png
std::string screenshot_name() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("trelloquin-") + stamp + ".png";
  for (int n = 2; std::filesystem::exists(name); ++n) name = std::string("trelloquin-") + stamp + "-" + std::to_string(n) + ".png";
  return name;
}

}  // namespace

void WindowHost::start() {
  step_ = std::max<EmuTime>(1, pc_cycles_per_second() / 1000);
  // the sleep ends early for a host event, so a key typed meanwhile reaches the program at once
  Pacer::RealTime real{[] { return Pacer::Clock::now(); }, [this](Pacer::Clock::time_point due) { wait_until(due, pacing_at_); }};
  pacer_ = std::make_unique<Pacer>(pc_cycles_per_second(), kMaxLead, std::move(real));
  int hz = video_.refresh_rate();
  refresh_ = std::chrono::duration_cast<Pacer::Clock::duration>(std::chrono::duration<double>(1.0 / hz));
  next_frame_ = Pacer::Clock::now();
}

EmuTime WindowHost::on_time(EmuTime now) {
  // While the program runs ahead of real time its milliseconds pass in microseconds:
  // the host's events and the display are looked at once per real millisecond.
  Pacer::Clock::time_point real = Pacer::Clock::now();
  if (real >= next_service_) {
    next_service_ = real + kServiceInterval;
    take_events(now);
    present_if_due(now);
  }
  if (!leaving_ && stop_requested) {
    leaving_ = true;
    throw PlayerLeaves{};
  }
  if (trace_.on() && now >= next_pace_) {
    trace_.line("pace %lld %llu %llu", trace_.now_us(), static_cast<unsigned long long>(now * 1000000 / pc_cycles_per_second()),
                static_cast<unsigned long long>(pacer_->stalls_dropped()));
    next_pace_ = now + kPaceTraceMs * step_;
  }
  pacing_at_ = now;
  pacer_->pace(now);
  return now + step_;
}

// Sleeps until `due`, waking at once for a host event: a key typed while the program waits
// reaches it straight away.
void WindowHost::wait_until(Pacer::Clock::time_point due, EmuTime now) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(due - Pacer::Clock::now()).count();
    if (left <= 0) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>((left + 999) / 1000)) == 0) continue;
    bool typed = handle_event(event, now);
    take_events(now);
    if (typed || stop_requested) return;
  }
}

void WindowHost::take_events(EmuTime now) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle_event(event, now);
}

bool WindowHost::handle_event(const SDL_Event& event, EmuTime now) {
  switch (event.type) {
    case SDL_QUIT:
      stop_requested = 1;  // the window was closed: the player leaves
      return false;
    case SDL_SYSWMEVENT:
      if (x11_window_destroyed(event)) stop_requested = 1;  // destroyed from outside: likewise
      return false;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_RESTORED) {
        video_.mark_dirty();
      }
      return false;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: {
      HostInput input = keyboard_.map(event);
      if (input.kind == HostInput::Kind::kKey) {
        pc_type_key(input.key);
        if (trace_.on()) {
          // the event's own timestamp (milliseconds of SDL's clock) on the trace's clock
          long long age_us = (static_cast<long long>(SDL_GetTicks()) - event.common.timestamp) * 1000;
          long long taken = trace_.now_us();
          trace_.line("key %lld %lld", taken - age_us, taken);
        }
        return true;
      }
      if (input.kind == HostInput::Kind::kToggleFullscreen) video_.toggle_fullscreen();
      if (input.kind == HostInput::Kind::kScreenshot) save_screenshot(now);
      return false;
    }
    default:
      return false;
  }
}

bool WindowHost::display_changed(EmuTime now) {
  int mode = pc_video_mode();
  current_.clear();
  current_.push_back(static_cast<std::uint8_t>(mode));
  current_.push_back(pc_pixel_mask());
  if (text_mode(mode)) {
    current_.push_back(static_cast<std::uint8_t>(pc_cursor_row()));
    current_.push_back(static_cast<std::uint8_t>(pc_cursor_column()));
    current_.push_back(static_cast<std::uint8_t>((pc_milliseconds(now) / kCursorBlinkMs) % 2));
  }
  const std::uint8_t* dac = pc_dac();
  current_.insert(current_.end(), dac, dac + 768);
  const std::uint8_t* memory = mode == 0x13 ? pc_memory(kGraphicsSegment, 0) : pc_memory(kColourTextSegment, 0);
  std::size_t size = mode == 0x13 ? 64000 : 16384;
  current_.insert(current_.end(), memory, memory + size);
  if (current_ == shown_) return false;
  shown_.swap(current_);
  return true;
}

void WindowHost::present_if_due(EmuTime now) {
  Pacer::Clock::time_point real = Pacer::Clock::now();
  if (real < next_frame_) return;
  bool changed = display_changed(now);
  if (!changed && !video_.dirty()) return;
  render_display(picture_, now);
  long long started = trace_.on() ? trace_.now_us() : 0;
  video_.present(picture_);
  if (trace_.on()) {
    long long finished = trace_.now_us();
    trace_.line("present %lld %llu %016llx %lld", finished,
                static_cast<unsigned long long>(now * 1000000 / pc_cycles_per_second()),
                static_cast<unsigned long long>(picture_hash(picture_)), finished - started);
  }
  // the next frame one refresh on; after a long quiet spell, the next change shows at once
  next_frame_ = std::max(next_frame_ + refresh_, real);
}

void WindowHost::on_stdout(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void WindowHost::on_speaker(EmuTime now, bool on, std::uint32_t divisor) {
  double frequency = on && divisor > 0 ? static_cast<double>(kTimerHz) / divisor : 0;
  Pacer::Clock::time_point due = pacer_ ? pacer_->due(now) : Pacer::Clock::now();
  audio_.speaker(due, on, frequency);
  if (trace_.on()) trace_.line("speaker %lld %lld %s %.1f", trace_.now_us(), trace_.us(due), on ? "on" : "off", frequency);
}

void WindowHost::save_screenshot(EmuTime now) {
  Picture picture;
  render_display(picture, now);
  // 4:3 with whole factors: 320x200 five times across and six down, 640x200 five and twelve
  int across = 5, down = picture.width == 320 ? 6 : 12;
  Picture shot = scale_picture(picture, picture.width * across, picture.height * down);
  std::string name = screenshot_name();
  std::string part = "." + name + ".part";  // written aside, then renamed: never seen half done
  std::string error;
  std::error_code renamed;
  if (write_png(part, shot, &error)) {
    std::filesystem::rename(part, name, renamed);
    if (!renamed) {
      std::fprintf(stderr, "trelloquin: screenshot saved as %s\n", name.c_str());
      return;
    }
    error = renamed.message();
  }
  std::filesystem::remove(part, renamed);
  std::fprintf(stderr, "trelloquin: cannot save a screenshot: %s\n", error.c_str());
}

}  // namespace trelloquin
