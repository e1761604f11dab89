// Any bytes as a replay file. For every file: either it is read, and then its header is
// within bounds, its keys in order and before its end, and written out it reads back the
// same and writes out the same; or it is refused in one printable line "line N: ..." that
// names a line of the file.
#include <string>

#include "frontend/replay.h"
#include "fuzz_support.h"

namespace trelloquin::fuzz {

namespace {

bool same_replay(const Replay& a, const Replay& b) {
  bool same_keys = a.keys.size() == b.keys.size();
  for (std::size_t i = 0; same_keys && i < a.keys.size(); ++i) {
    const ScriptedKey &x = a.keys[i], &y = b.keys[i];
    same_keys = x.ms == y.ms && x.key.ascii == y.key.ascii && x.key.scan == y.key.scan && x.leave == y.leave;
  }
  return same_keys && a.arguments == b.arguments && a.readings_per_second == b.readings_per_second &&
         a.clock_start_seconds == b.clock_start_seconds && a.clock_start_micros == b.clock_start_micros &&
         a.end_ms == b.end_ms;
}

void expect_read(const Replay& replay) {
  expect(replay.readings_per_second >= 1 && replay.readings_per_second <= 100'000'000, "a speed out of bounds");
  expect(replay.clock_start_seconds < 86400 && replay.clock_start_micros < 1'000'000, "a clock out of the day");
  for (std::size_t i = 0; i < replay.keys.size(); ++i) {
    expect(replay.keys[i].ms <= kMaxMomentMs, "a key's time lies past a week of play");
    expect(i == 0 || replay.keys[i - 1].ms <= replay.keys[i].ms, "the keys are out of order");
  }
  expect(replay.keys.empty() || replay.keys.back().ms < replay.end_ms, "a key at or after the end");
  expect(replay.end_ms <= kMaxMomentMs, "an end past a week of play");
  for (const std::string& word : replay.arguments) {
    expect(!word.empty() && word.find_first_of(" \t\r\n") == std::string::npos, "an argument that is not one word");
  }
  std::string text = format_replay(replay), error;
  Replay again;
  expect(parse_replay(text, again, &error), "a replay written out is refused");
  expect(same_replay(again, replay), "a replay written out reads otherwise");
  expect(format_replay(again) == text, "a replay written out twice differs");
}

void expect_refused(std::string_view text, const std::string& error) {
  expect(one_printable_line(error), "the refusal is not one printable line");
  std::size_t colon = error.find(": ");
  expect(error.rfind("line ", 0) == 0 && colon != std::string::npos && colon > 5 && colon <= 25 &&
             error.find_first_not_of("0123456789", 5) == colon,
         "the refusal does not begin with \"line N: \"");
  std::size_t number = std::stoull(error.substr(5, colon - 5));
  std::size_t lines = 1;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos && at + 1 < text.size(); at = text.find('\n', at + 1)) {
    ++lines;
  }
  expect(number >= 1 && number <= lines, "the refusal names no line of the file");
}

void check_replay(std::string_view text) {
  Replay replay;
  std::string error;
  if (parse_replay(text, replay, &error)) {
    expect_read(replay);
  } else {
    expect_refused(text, error);
  }
}

}  // namespace

}  // namespace trelloquin::fuzz

TRELLOQUIN_FUZZ_TARGET(replay, trelloquin::fuzz::check_replay)
