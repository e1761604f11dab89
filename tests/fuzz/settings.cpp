// Any bytes as the window's settings file. For every file: the settings read are within
// their bounds (a volume of 0-100, the window's size 0x0 or a size a window can have), the
// problems are few and each one printable line, as is the line that tells them on stderr,
// and the settings written out again read back the same without a problem.
#include <string>

#include "frontend/settings.h"
#include "fuzz_support.h"

namespace trelloquin::fuzz {

namespace {

constexpr std::size_t kMostProblems = 22;  // twenty kept whole, a count of the rest, the line's own

bool size_in_bounds(const WindowSettings& s) {
  if (s.width == 0 && s.height == 0) return true;
  return s.width >= WindowSettings::kMinWidth && s.width <= WindowSettings::kMaxSide &&
         s.height >= WindowSettings::kMinHeight && s.height <= WindowSettings::kMaxSide;
}

void check_settings(std::string_view text) {
  SettingsRead read = parse_settings(text);
  const WindowSettings& s = read.settings;
  expect(s.volume >= 0 && s.volume <= 100, "a volume out of 0-100");
  expect(size_in_bounds(s), "a window size no window can have");
  expect(read.problems.size() <= kMostProblems, "too many problems kept");
  for (const std::string& problem : read.problems) expect(one_printable_line(problem), "a problem is not one printable line");
  std::string line = describe_settings_problems("/home/player/.config/trelloquin/settings.ini", read.problems);
  expect(line.empty() == read.problems.empty(), "the line on stderr and the problems disagree");
  expect(line.empty() || one_printable_line(line), "the line on stderr is not one printable line");
  SettingsRead again = parse_settings(format_settings(s));
  expect(again.problems.empty(), "the settings written out have problems");
  expect(again.settings == s, "the settings written out read otherwise");
}

}  // namespace

}  // namespace trelloquin::fuzz

TRELLOQUIN_FUZZ_TARGET(settings, trelloquin::fuzz::check_settings)
