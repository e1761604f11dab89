// WebHost: pacing a player's run by yielding to the browser, frames for the canvas, sound
// for the worklet.
#include "frontend/web/web_host.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "frontend/web/page_bridge.h"

namespace trelloquin {

namespace {

constexpr auto kServiceInterval = std::chrono::milliseconds(1);
// A display that has not changed for kQuietMs is a waiting screen: the program may run up to
// kQuietLead ahead of real time, since the page's next yield ends at once for a key anyway.
constexpr std::uint64_t kQuietMs = 100;
constexpr auto kQuietLead = std::chrono::milliseconds(50);
constexpr auto kRefresh = std::chrono::microseconds(16667);  // a frame at most this often

Pacer::Clock::time_point page_time(double ms) {
  return Pacer::Clock::time_point(
      std::chrono::duration_cast<Pacer::Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
}

double page_ms(Pacer::Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// The start of emulated millisecond ms + 1: hosts meet the program on millisecond
// boundaries, so a key typed here reaches it where the headless machine would type it.
EmuTime next_millisecond(EmuTime now) { return pc_time_at_ms(pc_milliseconds(now) + 1); }

}  // namespace

void WebHost::start(const MachineStart& start) {
  playback_ = nullptr;
  recorder_.emplace(start);
  begin();
}

void WebHost::start_playback(const Replay* replay) {
  playback_ = replay;
  replay_keys_ = KeyFeed(replay->keys);
  recorder_.reset();
  begin();
}

std::optional<Replay> WebHost::recorded() const {
  if (!recorder_) return std::nullopt;
  return recorder_->so_far();
}

void WebHost::begin() {
  stop_ = false;
  pending_.clear();  // keys from before the run are not the program's
  Pacer::RealTime real{[] { return page_time(page::now_ms()); },
                       [this](Pacer::Clock::time_point due) {
                         slept_ = true;
                         if (page::sleep(page_ms(due) - page::now_ms(), at_frame_)) resumed_ = true;
                       }};
  pacer_ = std::make_unique<Pacer>(pc_cycles_per_second(), Pacer::Clock::duration{}, std::move(real));
  next_frame_ = next_service_ = page_time(page::now_ms());
  resumed_ = key_shown_at_once_ = false;
  seen_generation_ = 0;
  last_change_ = 0;
  output_.reset();
}

EmuTime WebHost::on_time(EmuTime now) {
  if (stop_) throw MachineHalt{0};
  if (recorder_) recorder_->reached(pc_milliseconds(now));
  if (playback_ != nullptr) {
    if (pc_milliseconds(now) >= playback_->end_ms) {
      output_.present(now, false);
      throw MachineHalt{0};  // the replay ends here; its last picture stays
    }
    EmuTime due = replay_keys_.next_due();
    replay_keys_.type_due(now);  // a Leave leaves as the player did then
    if (replay_keys_.next_due() != due) key_shown_at_once_ = true;  // the frame it changes at once
  }
  // While the program is behind real time its milliseconds pass as fast as it can run them:
  // the display is looked at once per real millisecond.
  Pacer::Clock::time_point real = page_time(page::now_ms());
  if (real >= next_service_) {
    next_service_ = real + kServiceInterval;
    present_if_due(now, real);
  }
  if (key_shown_at_once_ && output_.display_changed(now)) {
    key_shown_at_once_ = false;
    output_.present(now, false);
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
  if (slept_ && output_.display_changed(now)) {  // an animation frame: the display as it is now
    output_.present(now, false);
    next_frame_ = page_time(page::now_ms()) + std::chrono::duration_cast<Pacer::Clock::duration>(kRefresh);
  }
  type_pending(now);
  return next_millisecond(now);
}

void WebHost::type_pending(EmuTime now) {
  while (!pending_.empty()) {
    KeyStroke key = pending_.front();
    pending_.pop_front();
    if (playback_ != nullptr) {  // the player's keys play no part in a replay; Esc ends it
      if (key.ascii == 27) throw MachineHalt{0};
      continue;
    }
    pc_type_key(key);
    if (recorder_) recorder_->key(pc_milliseconds(now), key);
    key_shown_at_once_ = true;
    page::typed(static_cast<double>(pc_milliseconds(now)), key.ascii, key.scan);
  }
}

// Between animation frames (the program behind real time), a frame at most every refresh.
void WebHost::present_if_due(EmuTime now, Pacer::Clock::time_point real) {
  if (real < next_frame_ || !output_.display_changed(now)) return;
  output_.present(now, false);
  // the next frame one refresh on; after a long quiet spell, the next change shows at once
  next_frame_ = std::max(next_frame_ + std::chrono::duration_cast<Pacer::Clock::duration>(kRefresh), real);
}

void WebHost::on_speaker(EmuTime now, bool on, std::uint32_t divisor) {
  output_.speaker(now, on, divisor, page_ms(pacer_->due(now)));
}

}  // namespace trelloquin
