// The page's test mode: a scripted run, as the headless machine runs one, without real
// time: keys typed at emulated milliseconds, pictures taken at others, and a stop. The
// page yields to the browser every few emulated milliseconds so that it stays responsive.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "frontend/key_feed.h"
#include "frontend/key_script.h"
#include "frontend/web/page_output.h"
#include "platform/pc.h"

namespace trelloquin {

class ScriptHost final : public PcHost {
 public:
  struct Script {
    std::vector<ScriptedKey> keys;
    std::vector<std::uint64_t> shots_ms;
    std::optional<std::uint64_t> until_ms;  // stop there with the headless machine's status 124
  };

  // After pc_power_on.
  void start(Script script);
  // The program has ended: take the shots still due (they show the last display).
  void finish(EmuTime now);

  EmuTime on_time(EmuTime now) override;
  void on_stdout(std::string_view bytes) override { output_.write_stdout(bytes); }
  void on_speaker(EmuTime now, bool on, std::uint32_t divisor) override { output_.speaker(now, on, divisor, -1); }

 private:
  void take_shot(EmuTime now);

  PageOutput output_;
  Script script_;
  KeyFeed keys_;
  std::vector<std::pair<EmuTime, std::size_t>> shot_order_;  // (due, index into the shots)
  std::size_t next_shot_ = 0;
  EmuTime until_ = 0;
  EmuTime next_yield_ = 0;
};

}  // namespace trelloquin
