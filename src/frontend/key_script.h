// Key scripts, the scripted keys of the headless machine and of the page's test mode:
// one key a line, "MS KEY", typed at emulated millisecond MS; `#` starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace trelloquin {

struct ScriptedKey {
  std::uint64_t ms;  // emulated milliseconds from program start
  KeyStroke key;
  bool leave = false;  // not a key: the player leaves here, as closing the window does
};

// A moment of a key script or a replay lies within a week of play from the start: no session
// lasts longer, and a later one would keep the headless machine busy for days.
constexpr std::uint64_t kMaxMomentMs = 604'800'000;
// "line N: ..." when `ms` lies past kMaxMomentMs; else empty.
std::string moment_past_a_week(std::uint64_t ms);

// A key script line's key: one printable character or a name such as Esc, F5, Ctrl+Home;
// Hash is "#" (which otherwise starts a comment) and Other a key without a code of its own.
std::optional<KeyStroke> key_from_name(std::string_view name);
// The name a key script gives a key, so that key_from_name(key_name(k)) types k: the
// character itself where it is printable, else its name ("Leave" for the player leaving).
std::string key_name(const ScriptedKey& key);
// One line of a key script, its comment already cut off: "MS KEY", "MS Leave", or blank
// (no key). On error returns false and says why.
bool parse_key_line(std::string_view line, std::optional<ScriptedKey>& key, std::string* error);
// Parses a key script ("MS KEY" a line, # comments) and adds its keys to `keys`, kept in
// time order. On error adds nothing, returns false and says why in one line ("line N: ...").
bool parse_key_script(std::string_view text, std::vector<ScriptedKey>& keys, std::string* error);
// Text from outside made fit for a one-line message: control bytes written as \xNN.
std::string printable_text(std::string_view text);
// The same between single quotes.
std::string quoted_text(std::string_view text);

}  // namespace trelloquin
