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
constexpr auto kServiceInterval = std::chrono::milliseconds(1);
// A display that has not changed for kQuietMs is a waiting screen: the program may run up to
// kQuietLead ahead of real time, since the page's next yield ends at once for a key anyway.
constexpr std::uint64_t kQuietMs = 100;
constexpr auto kQuietLead = std::chrono::milliseconds(50);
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

// The picture rows the text display's blink touches: the cursor's cell, and every text row
// holding a blinking character.
std::pair<int, int> blinking_rows() {
  int first = pc_cursor_row(), last = pc_cursor_row();
  const std::uint8_t* cells = pc_memory(kColourTextSegment, 0);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      if ((cells[(row * 80 + column) * 2 + 1] & 0x80) == 0) continue;
      first = std::min(first, row);
      last = std::max(last, row);
      break;
    }
  }
  return {first * 8, last * 8 + 7};
}

}  // namespace

void WebHost::start_play() {
  scripted_ = false;
  pending_.clear();  // keys from before the run are not the program's
  Pacer::RealTime real{[] { return page_time(page::now_ms()); },
                       [this](Pacer::Clock::time_point due) {
                         slept_ = true;
                         if (page::sleep(page_ms(due) - page::now_ms(), at_frame_)) resumed_ = true;
                       }};
  pacer_ = std::make_unique<Pacer>(pc_cycles_per_second(), Pacer::Clock::duration{}, std::move(real));
  next_frame_ = next_service_ = page_time(page::now_ms());
  resumed_ = key_shown_at_once_ = false;
  seen_generation_ = shown_generation_ = 0;
  last_change_ = 0;
  shown_mode_ = -1;
}

void WebHost::start_script(Script script) {
  scripted_ = true;
  pacer_.reset();
  pending_.clear();
  script_ = std::move(script);
  keys_ = KeyFeed(script_.keys);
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
  // While the program is behind real time its milliseconds pass as fast as it can run them:
  // the display is looked at once per real millisecond.
  Pacer::Clock::time_point real = page_time(page::now_ms());
  if (real >= next_service_) {
    next_service_ = real + kServiceInterval;
    present_if_due(now, real);
  }
  if (key_shown_at_once_ && display_changed(now)) {
    key_shown_at_once_ = false;
    present(now, false);
  }
  if (pc_display_generation() != seen_generation_) {
    seen_generation_ = pc_display_generation();
    last_change_ = now;
  }
  slept_ = false;
  at_frame_ = now - last_change_ < pc_time_at_ms(kQuietMs);
  Pacer::Clock::duration lead = kQuietLead;
  if (at_frame_) lead = std::max(page_time(page::next_frame_ms()) - real, Pacer::Clock::duration{});
  pacer_->pace(now, lead);
  if (resumed_) {  // the page was hidden: carry on from here, as if no time had passed
    resumed_ = false;
    pacer_->resume_at(now);
  }
  if (slept_ && display_changed(now)) {  // an animation frame: the display as it is now
    present(now, false);
    next_frame_ = page_time(page::now_ms()) + std::chrono::duration_cast<Pacer::Clock::duration>(kRefresh);
  }
  type_pending(now);
  return next_millisecond(now);
}

void WebHost::type_pending(EmuTime now) {
  while (!pending_.empty()) {
    KeyStroke key = pending_.front();
    pending_.pop_front();
    pc_type_key(key);
    key_shown_at_once_ = true;
    page::typed(static_cast<double>(pc_milliseconds(now)), key.ascii, key.scan);
  }
}

EmuTime WebHost::run_script(EmuTime now) {
  keys_.type_due(now);
  while (next_shot_ < shot_order_.size() && shot_order_[next_shot_].first <= now) take_shot(now);
  if (now >= until_) throw MachineHalt{kStoppedStatus};
  if (now >= next_yield_) {
    page::sleep(0, false);
    next_yield_ = pc_time_at_ms(pc_milliseconds(now) + kScriptYieldMs);
  }
  EmuTime next = std::min(until_, next_yield_);
  next = std::min(next, keys_.next_due());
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

bool WebHost::display_changed(EmuTime now) const {
  int blink = text_mode(pc_video_mode()) ? static_cast<int>(pc_milliseconds(now) / kCursorBlinkMs % 2) : -1;
  return pc_display_generation() != shown_generation_ || blink != shown_blink_;
}

// Between animation frames (the program behind real time), a frame at most every refresh.
void WebHost::present_if_due(EmuTime now, Pacer::Clock::time_point real) {
  if (real < next_frame_ || !display_changed(now)) return;
  present(now, false);
  // the next frame one refresh on; after a long quiet spell, the next change shows at once
  next_frame_ = std::max(next_frame_ + std::chrono::duration_cast<Pacer::Clock::duration>(kRefresh), real);
}

// Hands the page the rows that changed since the last frame: those a generation records,
// those the text display's blink touches, all of them after a change of mode.
void WebHost::present(EmuTime now, bool shot) {
  int mode = pc_video_mode();
  int blink = text_mode(mode) ? static_cast<int>(pc_milliseconds(now) / kCursorBlinkMs % 2) : -1;
  int first = kPictureRows, last = -1;
  if (mode != shown_mode_) {
    first = 0;
    last = kPictureRows - 1;
  } else {
    for (int row = 0; row < kPictureRows; ++row) {
      if (pc_row_generation(row) <= shown_generation_) continue;
      first = std::min(first, row);
      last = row;
    }
    if (blink != shown_blink_) {
      auto [from, to] = blinking_rows();
      first = std::min(first, from);
      last = std::max(last, to);
    }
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
