// Any bytes as a headless key script. For every script: either it is read, adding one key for
// each line that holds more than a comment, in time order, keys that written out again read
// the same; or it is refused with one printable line "line N: ..." naming the first bad line
// (the lines before it read, that line alone is refused for the same reason) and adds nothing.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "frontend/key_script.h"
#include "fuzz_support.h"

namespace trelloquin::fuzz {

namespace {

const ScriptedKey kEarlierKey{7, {'x', 0}};  // there before the script, kept whatever it holds

// The lines as the reader takes them: text between line feeds, none after a final one.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool holds_a_key(std::string_view line) {
  line = line.substr(0, line.find('#'));
  return std::any_of(line.begin(), line.end(), [](char ch) { return !std::isspace(static_cast<unsigned char>(ch)); });
}

bool same_keys(const std::vector<ScriptedKey>& a, const std::vector<ScriptedKey>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ScriptedKey& x, const ScriptedKey& y) {
    return x.ms == y.ms && x.key.ascii == y.key.ascii && x.key.scan == y.key.scan && x.leave == y.leave;
  });
}

void expect_read(std::string_view text, const std::vector<ScriptedKey>& keys) {
  std::vector<std::string_view> lines = lines_of(text);
  auto expected = static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), holds_a_key));
  expect(keys.size() == expected + 1, "not one key for each line that holds one");
  expect(std::is_sorted(keys.begin(), keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) { return a.ms < b.ms; }),
         "the keys are not in time order");
  std::vector<ScriptedKey> own;  // the script's keys, without the one there before
  std::string again;
  bool earlier_kept = false;
  for (const ScriptedKey& key : keys) {
    if (!earlier_kept && same_keys({key}, {kEarlierKey})) {
      earlier_kept = true;
      continue;
    }
    expect(key.ms <= kMaxMomentMs, "a key's time lies past a week of play");
    own.push_back(key);
    again += std::to_string(key.ms) + " " + key_name(key) + "\n";  // the name a replay writes
  }
  expect(earlier_kept, "the key there before the script was lost");
  std::vector<ScriptedKey> reread;
  std::string error;
  expect(parse_key_script(again, reread, &error) && same_keys(reread, own), "the keys written out read otherwise");
}

void expect_refused(std::string_view text, const std::vector<ScriptedKey>& keys, const std::string& error) {
  expect(same_keys(keys, {kEarlierKey}), "a refused script added keys");
  expect(!error.empty() && one_printable_line(error), "the refusal is not one printable line");
  std::size_t number = 0;
  std::size_t colon = error.find(": ");
  expect(error.rfind("line ", 0) == 0 && colon != std::string::npos && colon > 5 && colon <= 25 &&
             error.find_first_not_of("0123456789", 5) == colon,
         "the refusal does not begin with \"line N: \"");
  number = std::stoull(error.substr(5, colon - 5));
  std::vector<std::string_view> lines = lines_of(text);
  expect(number >= 1 && number <= lines.size(), "the refusal names no line of the script");
  std::size_t start = static_cast<std::size_t>(lines[number - 1].data() - text.data());
  std::vector<ScriptedKey> scratch;
  std::string before_error;
  expect(parse_key_script(text.substr(0, start), scratch, &before_error), "a line before the named one is refused");
  std::string alone_error;
  expect(!parse_key_script(lines[number - 1], scratch, &alone_error) &&
             alone_error == "line 1" + error.substr(colon),
         "the named line alone is not refused for the same reason");
}

void check_key_script(std::string_view text) {
  std::vector<ScriptedKey> keys{kEarlierKey};
  std::string error;
  if (parse_key_script(text, keys, &error)) {
    expect(error.empty(), "a script was both read and refused");
    expect_read(text, keys);
  } else {
    expect_refused(text, keys, error);
  }
}

}  // namespace

}  // namespace trelloquin::fuzz

TRELLOQUIN_FUZZ_TARGET(key_script, trelloquin::fuzz::check_key_script)
