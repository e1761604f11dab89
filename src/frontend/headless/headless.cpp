// run_headless: a PcHost that types scripted keys, takes shots, logs sound and game states,
// and plays by itself when asked to.
#include "frontend/headless/headless.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>

#include "flow/main_loop.h"
#include "frontend/key_feed.h"
#include "frontend/pacer.h"
#include "game/game_loop.h"

namespace trelloquin {

namespace {

// As until_'s default it drops out of the std::min in next_deadline, so without until_ms only
// keys, shots and pacing set the next deadline.
constexpr EmuTime kNever = std::numeric_limits<EmuTime>::max();
constexpr std::uint64_t kWaitKeyMs = 250;  // the automatic player's pause on a waiting screen

// on_time returns the earliest of the stop time, the next scripted key, the next shot and, when
// paced, a millisecond ahead; run_headless calls start after power_on and finish once run_program
// returns.
class HeadlessHost final : public PcHost {
 public:
  HeadlessHost(const HeadlessConfig& config, HeadlessResult& result)
      : config_(config), result_(result), keys_(config.keys) {}

  void start() {
    for (std::size_t i = 0; i < config_.shot_times_ms.size(); ++i) {
      shot_order_.push_back({pc_time_at_ms(config_.shot_times_ms[i]), i});
    }
    // Pairs sort by time and then by index, so times {500, 100, 500} give the order (100,1),
    // (500,0), (500,2), and shots due together are taken in the order given.
    std::stable_sort(shot_order_.begin(), shot_order_.end());
    // With a shot_observer, shots stays empty, so the loop below writes no times and take_shot
    // never renders into it.
    if (!config_.shot_observer) result_.shots.resize(config_.shot_times_ms.size());
    for (std::size_t i = 0; i < result_.shots.size(); ++i) result_.shots[i].ms = config_.shot_times_ms[i];
    if (config_.until_ms) until_ = pc_time_at_ms(*config_.until_ms);
    if (config_.realtime)
      pacer_ = std::make_unique<Pacer>(pc_cycles_per_second(), Pacer::Clock::duration{}, Pacer::thread_sleep());
  }

  EmuTime on_time(EmuTime now) override {
    // Keys are typed and shots taken before the halt check, so with --until 5000 a shot asked for
    // at 5000 is still taken.
    keys_.type_due(now);
    while (next_shot_ < shot_order_.size() && shot_order_[next_shot_].first <= now) take_shot(now);
    if (now >= until_) throw MachineHalt{kHaltStatus};
    if (pacer_) pacer_->pace(now);
    return next_deadline(now);
  }

  void on_stdout(std::string_view bytes) override {
    result_.stdout_bytes.append(bytes);
    if (config_.stdout_sink) config_.stdout_sink(bytes);
  }

  void on_speaker(EmuTime now, bool on, std::uint32_t divisor) override {
    if (config_.speaker_observer) config_.speaker_observer(now, on, divisor);
    char line[64];
    // Each line starts with the emulated millisecond; an on line adds the tone kTimerHz / divisor
    // to one decimal.
    if (on) {
      std::snprintf(line, sizeof line, "%llu on %.1f", static_cast<unsigned long long>(pc_milliseconds(now)),
                    static_cast<double>(kTimerHz) / divisor);
    } else {
      std::snprintf(line, sizeof line, "%llu off", static_cast<unsigned long long>(pc_milliseconds(now)));
    }
    result_.sound_log.emplace_back(line);
  }

  // Runs at every keyboard poll: the state log and the automatic player.
  void on_poll(EmuTime now) {
    // States are logged only while a game is in progress; the automatic player runs at every poll,
    // waiting screens included.
    if (config_.state_log && game_in_progress) log_state(now);
    if (config_.autoplay_ms) autoplay(now);
    if (config_.poll_observer) config_.poll_observer(now);
  }

  void finish(EmuTime now) {
    // shots asked for after the end show the last display
    while (next_shot_ < shot_order_.size()) take_shot(now);
    result_.end_time = now;
  }

 private:
  EmuTime next_deadline(EmuTime now) const {
    EmuTime next = std::min(until_, keys_.next_due());
    if (next_shot_ < shot_order_.size()) next = std::min(next, shot_order_[next_shot_].first);
    // When paced, the deadline is at most a millisecond of emulated cycles ahead, so pace runs
    // about once per emulated millisecond.
    if (pacer_) next = std::min(next, now + pc_cycles_per_second() / 1000);
    return next;
  }

  void take_shot(EmuTime now) {
    std::size_t index = shot_order_[next_shot_++].second;
    if (config_.shot_observer) {
      config_.shot_observer(index, now);
    } else {
      render_display(result_.shots[index].picture, now);
    }
  }

  void log_state(EmuTime now) {
    std::ostringstream line;
    line << "{\"score\":" << score << ",\"high\":" << high_score << ",\"misses\":" << miss_count
         << ",\"running\":" << (game_running ? 1 : 0) << ",\"rise\":" << rise_step << ",\"boxes\":[";
    for (int b = 0; b < kBoxes; ++b) {
      line << (b ? "," : "") << '[' << boxes[b].occupant << ',' << boxes[b].height << ']';
    }
    line << "]}";
    std::string state = line.str();
    // Only a change is logged: the same state at successive polls adds no line.
    if (state == last_state_) return;
    last_state_ = state;
    // The time goes in after the opening brace, so {"score":3,...} at 1200 ms becomes
    // {"t":1200,"score":3,...}.
    result_.state_log.push_back("{\"t\":" + std::to_string(pc_milliseconds(now)) + "," + state.substr(1));
  }

  // Shoots every villain that shows, a reaction time after it first shows; never a
  // bystander; on any waiting screen presses Space.
  void autoplay(EmuTime now) {
    EmuTime reaction = pc_time_at_ms(*config_.autoplay_ms);
    if (game_in_progress && game_running) {
      for (int b = 0; b < kBoxes; ++b) {
        const BoxState& box = boxes[b];
        // An empty occupant or a box at height 0 clears the aim, so the next villain there is shot
        // again; an occupant below 4 counts as a villain and is aimed at once per showing.
        if (box.occupant < 0 || box.height == 0) {
          aimed_[b] = false;
        } else if (box.occupant < 4 && !aimed_[b]) {
          aimed_[b] = true;
          // The key is the box's digit, box 2 giving '3'; as now only grows and the reaction is
          // fixed, shots_due_ stays in due order, which the loop below relies on.
          shots_due_.push_back({now + reaction, static_cast<std::uint8_t>('1' + b)});
        }
      }
      while (!shots_due_.empty() && shots_due_.front().first <= now) {
        pc_type_key(KeyStroke{shots_due_.front().second, 0});
        shots_due_.erase(shots_due_.begin());
      }
      return;
    }
    // Away from a running game, pending shots and aims are dropped so none carries into the next
    // game.
    shots_due_.clear();
    aimed_.fill(false);
    if (pc_keys_waiting() == 0 && now >= next_wait_key_) {
      pc_type_key(KeyStroke{' ', scan::kSpace});
      // Presses are spaced by the larger of the reaction and 250 ms: a 100 ms reaction gives 250
      // ms, a 400 ms one 400 ms; none is typed while keys still wait.
      next_wait_key_ = now + std::max(reaction, pc_time_at_ms(kWaitKeyMs));
    }
  }

  const HeadlessConfig& config_;
  HeadlessResult& result_;
  KeyFeed keys_;
  std::vector<std::pair<EmuTime, std::size_t>> shot_order_;  // (due, index into the shots)
  std::size_t next_shot_ = 0;
  EmuTime until_ = kNever;
  std::unique_ptr<Pacer> pacer_;
  std::string last_state_;
  std::array<bool, kBoxes> aimed_{};
  std::vector<std::pair<EmuTime, std::uint8_t>> shots_due_;
  EmuTime next_wait_key_ = 0;
};

// poll_hook is a plain function pointer, so it reaches the host through this, which is set only
// while run_program runs.
HeadlessHost* current_host = nullptr;

void poll_hook(EmuTime now) { current_host->on_poll(now); }

}  // namespace

HeadlessResult run_headless(const HeadlessConfig& config) {
  HeadlessResult result;
  HeadlessHost host(config, result);
  power_on(config, host, config.directory);
  host.start();
  current_host = &host;
  // The hook is installed only when the state log, the automatic player or a poll observer needs
  // it.
  bool hook = config.state_log || config.autoplay_ms || config.poll_observer;
  pc_set_poll_hook(hook ? poll_hook : nullptr);
  result.status = run_program(config.arguments);
  host.finish(pc_now());
  pc_set_poll_hook(nullptr);
  pc_detach_host();  // the machine stays as the program left it, for a look inside
  current_host = nullptr;
  return result;
}

}  // namespace trelloquin
