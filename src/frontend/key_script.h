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
// Parses a key script ("MS KEY" a line, # comments) and adds its keys to `keys`, kept in
// time order. On error adds nothing, returns false and says why in one line ("line N: ...").
bool parse_key_script(std::string_view text, std::vector<ScriptedKey>& keys, std::string* error);
// Text from outside made fit for a one-line message: control bytes written as \xNN.
std::string printable_text(std::string_view text);

}  // namespace trelloquin
