// format_replay and parse_replay: a header of named lines, the key script, the end line.
#include "frontend/replay.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "flow/main_loop.h"
#include "frontend/whole_file.h"

namespace trelloquin {

namespace {

// The first line is this prefix followed directly by the version number.
constexpr std::string_view kMagic = "trelloquin replay ";
// At most nine digits, so a speed line is read with whole_number(value, 9, ...).
constexpr std::uint32_t kMaxSpeed = 100'000'000;

// Only the digits 0 to 9: a sign, a blank or an empty text is not a number.
bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A whole number of at most `digits` digits, no larger than `max`.
bool whole_number(std::string_view text, std::size_t digits, std::uint64_t max, std::uint64_t& value) {
  // The digit cap keeps value * 10 within 64 bits before the comparison with `max`; this file asks
  // for at most 12 digits. Leading zeros pass, so "007" is 7.
  if (!all_digits(text) || text.size() > digits) return false;
  value = 0;
  for (char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value <= max;
}

// Dropping '\r' lets files with CRLF line ends read like LF ones. A line of blanks alone gives an
// empty view.
std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Splits "name value" at the first blank.
std::pair<std::string_view, std::string_view> name_and_value(std::string_view line) {
  // A name with no blank after it, such as a bare "end", gets an empty value, which whole_number
  // then refuses.
  std::size_t blank = line.find_first_of(" \t");
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), trimmed(line.substr(blank))};
}

// What the parser has seen so far, to check the order of the lines.
struct Reading {
  Replay& replay;
  // Set by any key line, so a header line after a key is refused.
  bool header_done = false;  // a key line came: the header is over
  bool ended = false;  // the end line came
  // Indexed by the header number that read_line gives the line's name, so each header line may
  // come at most once.
  std::array<bool, 3> named{};  // arguments, speed, clock seen
};

// One line after the first; an empty result means the line is good.
std::string read_line(Reading& reading, std::string_view line) {
  Replay& replay = reading.replay;
  if (reading.ended) return "a line after the end line";
  auto [name, value] = name_and_value(line);
  int header = name == "arguments" ? 0 : name == "speed" ? 1 : name == "clock" ? 2 : -1;
  if (header >= 0) {
    if (reading.header_done) return quoted_text(name) + " after the first key: the header comes first";
    if (reading.named[static_cast<std::size_t>(header)]) return "a second " + quoted_text(name) + " line";
    reading.named[static_cast<std::size_t>(header)] = true;
    std::uint64_t number = 0;
    switch (header) {
      case 0: replay.arguments = split_command_tail(std::string(value)); return {};
      case 1:
        // Speed 0 is refused as well, so the speed always lies between 1 and kMaxSpeed.
        if (!whole_number(value, 9, kMaxSpeed, number) || number == 0) {
          return "speed " + quoted_text(value) + " is not a machine speed (1 to 100000000 readings a second)";
        }
        replay.readings_per_second = static_cast<std::uint32_t>(number);
        return {};
      default:
        if (!parse_time_of_day(value, replay.clock_start_seconds, replay.clock_start_micros)) {
          return "clock " + quoted_text(value) + " is not a time of day HH:MM:SS.ffffff";
        }
        return {};
    }
  }
  // With no keys yet, `last` is 0, so a first key at any millisecond passes the order check.
  std::uint64_t last = replay.keys.empty() ? 0 : replay.keys.back().ms;
  if (name == "end") {
    // Twelve digits at most; the week cap is checked next.
    if (!whole_number(value, 12, 999'999'999'999, replay.end_ms)) {
      return "end " + quoted_text(value) + " is not a time in milliseconds";
    }
    if (std::string why = moment_past_a_week(replay.end_ms); !why.empty()) return "end " + why;
    // The end must come strictly after the last key. With no keys, any end within the week will
    // do, 0 included.
    if (replay.end_ms <= last && !replay.keys.empty()) return "the end comes before the last key's millisecond";
    reading.ended = true;
    return {};
  }
  std::optional<ScriptedKey> key;
  std::string why;
  if (!parse_key_line(line, key, &why)) return why;
  // Keys at the same millisecond are allowed and keep their order in the file.
  if (key && key->ms < last) {
    return "millisecond " + std::to_string(key->ms) + " comes after " + std::to_string(last) + ": keys go in order";
  }
  if (key) replay.keys.push_back(*key);
  reading.header_done = true;
  return {};
}

}  // namespace

// For example, "07:05:09.25" gives fields 7, 5 and 9, so seconds = 25509. The fraction 25 is
// scaled by ten four times to 250000 micros. Fields may have one or two digits ("7:5:9"), and a
// dot followed by no digits fails.
bool parse_time_of_day(std::string_view text, std::uint32_t& seconds, std::uint32_t& micros) {
  std::uint64_t field[3] = {0, 0, 0};
  std::size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  for (int i = 0; i < 3; ++i) {
    // The third field runs to the dot or the end. So "1:2:3:4" leaves "3:4", three characters, and
    // fails the two-digit limit.
    std::size_t colon = i < 2 ? whole.find(':') : whole.size();
    if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
    if (!whole_number(whole.substr(0, colon), 2, 99, field[i])) return false;
    whole = i < 2 ? whole.substr(colon + 1) : std::string_view{};
  }
  if (field[0] > 23 || field[1] > 59 || field[2] > 59) return false;
  std::uint64_t fraction = 0;
  if (dot != std::string_view::npos) {
    std::string_view digits = text.substr(dot + 1);
    if (!whole_number(digits, 6, 999'999, fraction)) return false;
    for (std::size_t n = digits.size(); n < 6; ++n) fraction *= 10;
  }
  seconds = static_cast<std::uint32_t>(field[0] * 3600 + field[1] * 60 + field[2]);
  micros = static_cast<std::uint32_t>(fraction);
  return true;
}

// Seconds wrap at a day and micros at a second, so the text always has a form that
// parse_time_of_day reads back. For example, 25509 and 250000 give "07:05:09.250000".
std::string format_time_of_day(std::uint32_t seconds, std::uint32_t micros) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%06u", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60,
                micros % 1'000'000);
  return text;
}

// Writes the same lines, in the same order, that parse_replay checks: the version line, three
// header lines, one line per key, then the end line.
std::string format_replay(const Replay& replay) {
  std::string text = std::string(kMagic) + std::to_string(kReplayVersion) + "\n";
  text += "arguments";
  for (const std::string& word : replay.arguments) text += " " + word;
  text += "\nspeed " + std::to_string(replay.readings_per_second) + "\n";
  text += "clock " + format_time_of_day(replay.clock_start_seconds, replay.clock_start_micros) + "\n";
  for (const ScriptedKey& key : replay.keys) text += std::to_string(key.ms) + " " + key_name(key) + "\n";
  text += "end " + std::to_string(replay.end_ms) + "\n";
  return text;
}

// Replay extends MachineStart, so the start fills the replay's own start fields; keys and end come
// later.
ReplayRecorder::ReplayRecorder(const MachineStart& start) { static_cast<MachineStart&>(replay_) = start; }

// A replay keeps the first week of a session: what comes later could not be read back.
void ReplayRecorder::key(std::uint64_t ms, KeyStroke key) {
  // The lock keeps a key from being added while so_far copies the replay.
  std::lock_guard<std::mutex> lock(mutex_);
  if (ms < kMaxMomentMs) replay_.keys.push_back({ms, key});
}

void ReplayRecorder::leave(std::uint64_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A leave is kept as an empty keystroke with its flag set, which key_name writes as "Leave".
  if (ms < kMaxMomentMs) replay_.keys.push_back({ms, {0, 0}, true});
}

Replay ReplayRecorder::so_far() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Replay replay = replay_;
  std::uint64_t last = replay.keys.empty() ? 0 : replay.keys.back().ms;
  // One past the later of the time reached and the last key, which satisfies the parser's rule
  // that the end comes after the last key. For example, reached 5000 and a last key at 5200 give
  // 5201. Keys are kept only below kMaxMomentMs, so the cap still leaves the end after them.
  replay.end_ms = std::min(std::max(reached_.load(std::memory_order_relaxed), last) + 1, kMaxMomentMs);
  return replay;
}

// The replay is reset first. On failure it holds what the lines before the bad one set.
bool parse_replay(std::string_view text, Replay& replay, std::string* error) {
  replay = Replay{};
  Reading reading{replay};
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (!text.empty() || number == 0) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A final "\n" ends the loop without counting an empty extra line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    if (number == 1) {
      line = trimmed(line);
      // The first line is trimmed but not cut at '#'.
      if (line.substr(0, kMagic.size()) != kMagic)
        return fail("not a Trelloquin replay (it must begin 'trelloquin replay 1')");
      std::uint64_t version = 0;
      // Any other version, or a version of more than nine digits, is refused.
      if (!whole_number(line.substr(kMagic.size()), 9, 999'999'999, version) || version != kReplayVersion) {
        return fail("replay format version " + quoted_text(line.substr(kMagic.size())) +
                    " is not known (this build reads " + std::to_string(kReplayVersion) + ")");
      }
      continue;
    }
    // the arguments are the program's, "#" and all: their line has no comment
    if (name_and_value(trimmed(line)).first != "arguments") {
      if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    }
    line = trimmed(line);
    if (line.empty()) continue;
    if (std::string why = read_line(reading, line); !why.empty()) return fail(why);
  }
  // `number` is now the last line's number, so the message points at where the text stopped.
  if (!reading.ended) return fail("the replay stops before its end line: cut short?");
  return true;
}

}  // namespace trelloquin
