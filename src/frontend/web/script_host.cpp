// ScriptHost: the page's scripted runs.
#include "frontend/web/script_host.h"

#include <algorithm>
#include <limits>

#include "frontend/web/page_bridge.h"

namespace trelloquin {

namespace {

constexpr EmuTime kNever = std::numeric_limits<EmuTime>::max();
constexpr std::uint64_t kYieldMs = 10;  // the page breathes this often
constexpr int kStoppedStatus = 124;  // still going at its stop, as the headless machine says

}  // namespace

void ScriptHost::start(Script script) {
  script_ = std::move(script);
  keys_ = KeyFeed(script_.keys);
  shot_order_.clear();
  for (std::size_t i = 0; i < script_.shots_ms.size(); ++i)
    shot_order_.push_back({pc_time_at_ms(script_.shots_ms[i]), i});
  std::stable_sort(shot_order_.begin(), shot_order_.end());
  next_shot_ = 0;
  until_ = script_.until_ms ? pc_time_at_ms(*script_.until_ms) : kNever;
  next_yield_ = 0;
  output_.reset();
}

EmuTime ScriptHost::on_time(EmuTime now) {
  keys_.type_due(now);  // a Leave ends the run as the headless machine's
  while (next_shot_ < shot_order_.size() && shot_order_[next_shot_].first <= now) take_shot(now);
  if (now >= until_) throw MachineHalt{kStoppedStatus};
  if (now >= next_yield_) {
    page::sleep(0, false);
    next_yield_ = pc_time_at_ms(pc_milliseconds(now) + kYieldMs);
  }
  EmuTime next = std::min(until_, next_yield_);
  next = std::min(next, keys_.next_due());
  if (next_shot_ < shot_order_.size()) next = std::min(next, shot_order_[next_shot_].first);
  return next;
}

void ScriptHost::take_shot(EmuTime now) {
  ++next_shot_;
  output_.present(now, true);
}

void ScriptHost::finish(EmuTime now) {
  while (next_shot_ < shot_order_.size()) take_shot(now);
  output_.present(now, false);
}

}  // namespace trelloquin
