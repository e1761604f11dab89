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
};

// A key script line's key: one printable character or a name such as Esc, F5, Ctrl+Home.
std::optional<KeyStroke> key_from_name(std::string_view name);
// Parses a key script ("MS KEY" a line, # comments). On error returns false and says why.
bool parse_key_script(std::string_view text, std::vector<ScriptedKey>& keys, std::string* error);

}  // namespace trelloquin
