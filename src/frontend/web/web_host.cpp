// WebHost: pacing by yielding to the browser, frames for the canvas, sound for the
// worklet, and the scripted runs of the page's test mode.
#include "frontend/web/web_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <utility>

#include "frontend/web/page_bridge.h"

namespace trelloquin {

namespace {

constexpr EmuTime kNever = std::numeric_limits<EmuTime>::max();
// The window's rule: the program may run 5 ms ahead of real time before the page yields.
// The browser's timers wake a page no sooner than every 4 ms, and a key or tap ends the
// yield at once.
constexpr auto kMaxLead = std::chrono::milliseconds(5);
constexpr auto kServiceInterval = std::chrono::milliseconds(1);
constexpr auto kRefresh = std::chrono::microseconds(16667);  // a frame at most this often
constexpr std::uint64_t kScriptYieldMs = 10;  // a scripted run lets the page breathe this often
constexpr int kStoppedStatus = 124;  // a scripted run still going at its stop, as the headless machine says

Pacer::Clock::time_point page_time(double ms) {
  return Pacer::Clock::time_point(std::chrono::duration_cast<Pacer::Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
}

double page_ms(Pacer::Clock::time_point t) { return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count(); }

bool text_mode(int mode) { return mode < 4 || mode == 7; }

// The start of emulated millisecond ms + 1: hosts meet the program on millisecond
// boundaries, so a key typed here reaches it where the headless machine would type it.
EmuTime next_millisecond(EmuTime now) { return pc_time_at_ms(pc_milliseconds(now) + 1); }

}  // namespace

void WebHost::start_play() {
  scripted_ = false;
  Pacer::RealTime real{[] { return page_time(page::now_ms()); },
                       [this](Pacer::Clock::time_point due) {
                         double left = page_ms(due) - page::now_ms();
                         if (page::sleep(left)) resumed_ = true;
                       }};
  pacer_ = std::make_unique<Pacer>(pc_cycles_per_second(), kMaxLead, std::move(real));
  next_frame_ = next_service_ = page_time(page::now_ms());
  shown_generation_ = 0;
  shown_mode_ = -1;
}

void WebHost::start_script(Script script) {
  scripted_ = true;
  pacer_.reset();
  pending_.clear();
  script_ = std::move(script);
  key_times_.clear();
  for (const ScriptedKey& key : script_.keys) key_times_.push_back(pc_time_at_ms(key.ms));
  next_key_ = 0;
  shot_order_.clear();
  for (std::size_t i = 0; i < script_.shots_ms.size(); ++i) shot_order_.push_back({pc_time_at_ms(script_.shots_ms[i]), i});
  std::stable_sort(shot_order_.begin(), shot_order_.end());
  next_shot_ = 0;
  until_ = script_.until_ms ? pc_time_at_ms(*script_.until_ms) : kNever;
  next_yield_ = 0;
  shown_generation_ = 0;
  shown_mode_ = -1;
}

EmuTime WebHost::on_time(EmuTime now) { return scripted_ ? run_script(now) : play(now); }

EmuTime WebHost::play(EmuTime now) {
  // While the program runs ahead of real time its milliseconds pass in microseconds: the
  // display is looked at once per real millisecond.
  Pacer::Clock::time_point real = page_time(page::now_ms());
  if (real >= next_service_) {
    next_service_ = real + kServiceInterval;
    present_if_due(now);
  }
  pacer_->pace(now);
  if (resumed_) {  // the page was hidden: carry on from here, as if no time had passed
    resumed_ = false;
    pacer_->resume_at(now);
  }
  type_pending(now);
  return next_millisecond(now);
}

void WebHost::type_pending(EmuTime now) {
  while (!pending_.empty()) {
    KeyStroke key = pending_.front();
    pending_.pop_front();
    pc_type_key(key);
    page::typed(static_cast<double>(pc_milliseconds(now)), key.ascii, key.scan);
  }
}

EmuTime WebHost::run_script(EmuTime now) {
  while (next_key_ < key_times_.size() && key_times_[next_key_] <= now) pc_type_key(script_.keys[next_key_++].key);
  while (next_shot_ < shot_order_.size() && shot_order_[next_shot_].first <= now) take_shot(now);
  if (now >= until_) throw MachineHalt{kStoppedStatus};
  if (now >= next_yield_) {
    page::sleep(0);
    next_yield_ = pc_time_at_ms(pc_milliseconds(now) + kScriptYieldMs);
  }
  EmuTime next = std::min(until_, next_yield_);
  if (next_key_ < key_times_.size()) next = std::min(next, key_times_[next_key_]);
  if (next_shot_ < shot_order_.size()) next = std::min(next, shot_order_[next_shot_].first);
  return next;
}

void WebHost::take_shot(EmuTime now) {
  ++next_shot_;
  present(now, true);
}

void WebHost::finish(EmuTime now) {
  if (scripted_) {
    while (next_shot_ < shot_order_.size()) take_shot(now);  // shots asked for after the end show the last display
  }
  present(now, false);
}

void WebHost::present_if_due(EmuTime now) {
  Pacer::Clock::time_point real = page_time(page::now_ms());
  if (real < next_frame_) return;
  int blink = text_mode(pc_video_mode()) ? static_cast<int>(pc_milliseconds(now) / kCursorBlinkMs % 2) : -1;
  if (pc_display_generation() == shown_generation_ && blink == shown_blink_) return;
  present(now, false);
  // the next frame one refresh on; after a long quiet spell, the next change shows at once
  next_frame_ = std::max(next_frame_ + std::chrono::duration_cast<Pacer::Clock::duration>(kRefresh), real);
}

// Hands the page the rows that changed since the last frame (all of them after a change of
// mode or of the cursor's blink, which a generation does not record).
void WebHost::present(EmuTime now, bool shot) {
  int mode = pc_video_mode();
  int blink = text_mode(mode) ? static_cast<int>(pc_milliseconds(now) / kCursorBlinkMs % 2) : -1;
  bool whole = mode != shown_mode_ || blink != shown_blink_;
  int first = 0, last = kPictureRows - 1;
  if (!whole) {
    while (first < kPictureRows && pc_row_generation(first) <= shown_generation_) ++first;
    while (last >= first && pc_row_generation(last) <= shown_generation_) --last;
  }
  render_display(picture_, now);
  rgba_.resize(static_cast<std::size_t>(picture_.width) * picture_.height * 4);
  for (int y = first; y <= last; ++y) {
    const std::uint8_t* in = &picture_.rgb[static_cast<std::size_t>(y) * picture_.width * 3];
    std::uint8_t* out = &rgba_[static_cast<std::size_t>(y) * picture_.width * 4];
    for (int x = 0; x < picture_.width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
  }
  shown_generation_ = pc_display_generation();
  shown_blink_ = blink;
  shown_mode_ = mode;
  int rows = last >= first ? last - first + 1 : 0;
  page::present(rgba_.data(), picture_.width, picture_.height, first, rows, static_cast<double>(pc_milliseconds(now)), shot);
}

void WebHost::on_stdout(std::string_view bytes) { page::write_stdout(bytes.data(), static_cast<int>(bytes.size())); }

void WebHost::on_speaker(EmuTime now, bool on, std::uint32_t divisor) {
  double frequency = on && divisor > 0 ? static_cast<double>(kTimerHz) / divisor : 0;
  char line[64];
  auto ms = static_cast<unsigned long long>(pc_milliseconds(now));
  if (on) {
    std::snprintf(line, sizeof line, "%llu on %.1f", ms, frequency);
  } else {
    std::snprintf(line, sizeof line, "%llu off", ms);
  }
  page::speaker(pacer_ ? page_ms(pacer_->due(now)) : -1, on, frequency, line);
}

}  // namespace trelloquin
