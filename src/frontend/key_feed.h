// Scripted keys (a key script's, a replay's) typed at their emulated milliseconds, alike in
// every host: each key at the first call of the host at or after the start of its
// millisecond, and `Leave` ending the session there as closing the window does (the
// program's farewell, then status 0).
#pragma once

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "frontend/key_script.h"
#include "platform/pc.h"

namespace trelloquin {

class KeyFeed {
 public:
  static constexpr EmuTime kNever = std::numeric_limits<EmuTime>::max();

  KeyFeed() = default;
  explicit KeyFeed(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}

  // Types every key due by `now` (the PC powered on). At a Leave, throws PlayerLeaves from
  // there: the keys after it wait for the next call.
  void type_due(EmuTime now);
  // When the next key is due: the host's next deadline at the latest; kNever when none is.
  EmuTime next_due() const;
  bool done() const { return next_ >= keys_.size(); }

 private:
  std::vector<ScriptedKey> keys_;  // in order of time
  std::size_t next_ = 0;
};

}  // namespace trelloquin
