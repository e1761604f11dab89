// KeyFeed: keys by their emulated millisecond.
#include "frontend/key_feed.h"

namespace trelloquin {

void KeyFeed::type_due(EmuTime now) {
  while (next_ < keys_.size() && pc_time_at_ms(keys_[next_].ms) <= now) {
    const ScriptedKey& key = keys_[next_++];
    // next_ moves on before the throw, so after a caught PlayerLeaves the next call goes on with
    // the keys after the Leave.
    if (key.leave) throw PlayerLeaves{};
    pc_type_key(key.key);
  }
}

EmuTime KeyFeed::next_due() const { return done() ? kNever : pc_time_at_ms(keys_[next_].ms); }

}  // namespace trelloquin
