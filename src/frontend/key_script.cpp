// Key names and key scripts, without streams: the page carries this code too.
#include "frontend/key_script.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace trelloquin {

namespace {

// A name a script may use and the stroke it stands for. key_from_name reads this table by name and
// key_name by stroke, so for any stroke the first entry that has it is the name written back.
struct KeyName {
  const char* name;
  KeyStroke key;
};

// Three names a line, as the formatter would not lay them out:
// clang-format off
constexpr KeyName kKeyNames[] = {
    {"Esc", {27, scan::kEsc}},          {"Enter", {13, scan::kEnter}},       {"Space", {' ', scan::kSpace}},
    {"Tab", {9, scan::kTab}},           {"Backspace", {8, scan::kBackspace}}, {"Up", {0, scan::kUp}},
    {"Down", {0, scan::kDown}},         {"Left", {0, scan::kLeft}},           {"Right", {0, scan::kRight}},
    {"Home", {0, scan::kHome}},         {"End", {0, scan::kEnd}},             {"PgUp", {0, scan::kPgUp}},
    {"PgDn", {0, scan::kPgDn}},         {"Ins", {0, scan::kIns}},             {"Del", {0, scan::kDel}},
    {"Ctrl+Home", {0, scan::kCtrlHome}}, {"Ctrl+End", {0, scan::kCtrlEnd}},   {"Ctrl+Left", {0, scan::kCtrlLeft}},
    {"Ctrl+Right", {0, scan::kCtrlRight}}, {"F11", {0, scan::kF11}},          {"F12", {0, scan::kF12}},
    {"Hash", {'#', 0}},                 {"Other", {0, 0}},
};
// clang-format on
constexpr std::string_view kLeave = "Leave";

// Names match case-insensitively and only at equal length: "esc" matches "Esc", but "Escape" does
// not.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// True for empty text too; each caller makes sure the text is not empty.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The callers pass at most 12 digits (a time) or 2 (an F key), so the value fits in 64 bits.
std::uint64_t number(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

// The words of a line, split at blanks (spaces, tabs, a CR left from a CR LF ending).
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  // Each pass skips blanks and then takes a run of non-blanks, so trailing blanks add no empty
  // word. The words point into `line` and are valid only while it is.
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::optional<KeyStroke> key_from_name(std::string_view name) {
  // A single printable character other than space is the key itself, tested first, so "F" is the
  // letter and not a function key.
  if (name.size() == 1 && name[0] > 32 && name[0] < 127) return KeyStroke{static_cast<std::uint8_t>(name[0]), 0};
  for (const KeyName& entry : kKeyNames) {
    if (same_name(name, entry.name)) return entry.key;
  }
  // F1 to F10 come from their number, and F11 and F12 from the table. A leading zero is accepted:
  // "F01" reads as F1, while "F011" is too long.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f') && all_digits(name.substr(1))) {
    std::uint64_t n = number(name.substr(1));
    // The F keys' scan codes run on from scan::kF1, so F3 is kF1 + 2.
    if (n >= 1 && n <= 10) return KeyStroke{0, static_cast<std::uint8_t>(scan::kF1 + n - 1)};
  }
  return std::nullopt;
}

std::string key_name(const ScriptedKey& key) {
  if (key.leave) return std::string(kLeave);
  // '#' is left to the table's "Hash", because in a script it starts a comment.
  if (key.key.ascii > 32 && key.key.ascii < 127 && key.key.ascii != '#' && key.key.scan == 0) {
    return std::string(1, static_cast<char>(key.key.ascii));
  }
  for (const KeyName& entry : kKeyNames) {
    if (entry.key.ascii == key.key.ascii && entry.key.scan == key.key.scan) return entry.name;
  }
  // F1 to F10 are rebuilt from their scan offset: kF1 + 4 is written "F5".
  if (key.key.ascii == 0 && key.key.scan >= scan::kF1 && key.key.scan <= scan::kF10) {
    std::string name = "F";  // appended, not "F" + ...: gcc 12 warns wrongly of overlap there
    return name.append(std::to_string(key.key.scan - scan::kF1 + 1));
  }
  // A printable character with a scan code that no entry has is written as the character alone,
  // which key_from_name reads back with scan 0.
  if (key.key.ascii > 32 && key.key.ascii < 127) return std::string(1, static_cast<char>(key.key.ascii));
  return "Other";  // every other key the program sees the same way: a key without a code
}

std::string moment_past_a_week(std::uint64_t ms) {
  // An empty result means the moment is within the limit; callers test for emptiness.
  if (ms <= kMaxMomentMs) return {};
  return "millisecond " + std::to_string(ms) + " lies past a week of play (" + std::to_string(kMaxMomentMs) + ")";
}

bool parse_key_line(std::string_view line, std::optional<ScriptedKey>& key, std::string* error) {
  // `key` is cleared first, so it stays empty on a blank line and on failure. A true result with
  // an empty key means there is nothing to type.
  key.reset();
  std::vector<std::string_view> words = words_of(line);
  if (words.empty()) return true;  // blank or comment only
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  std::string_view ms_text = words[0];
  // The 12-digit cap keeps number() within 64 bits before the week check. "0010" reads as 10.
  if (!all_digits(ms_text) || ms_text.size() > 12) return fail(quoted_text(ms_text) + " is not a time in milliseconds");
  if (std::string why = moment_past_a_week(number(ms_text)); !why.empty()) return fail(why);
  if (words.size() < 2) return fail("no key after the time");
  if (words.size() > 2) {
    return fail("more than one key: " + quoted_text(std::string(words[1]) + " " + std::string(words[2])));
  }
  // Leave, in any case, is tested before the key names. It carries the stroke {0, 0}.
  if (same_name(words[1], kLeave)) {
    key = ScriptedKey{number(ms_text), {0, 0}, true};
    return true;
  }
  std::optional<KeyStroke> stroke = key_from_name(words[1]);
  if (!stroke) return fail("unknown key name " + quoted_text(words[1]));
  key = ScriptedKey{number(ms_text), *stroke};
  return true;
}

// A trailing newline ends the loop and adds no extra empty line: "5 a\n" is one line.
bool parse_key_script(std::string_view text, std::vector<ScriptedKey>& keys, std::string* error) {
  std::size_t number_of_line = 0;
  std::vector<ScriptedKey> parsed;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number_of_line;
    // The comment is cut off before parsing, so the '#' key can only be named as "Hash".
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::optional<ScriptedKey> key;
    std::string why;
    if (!parse_key_line(line, key, &why)) {
      // The first bad line stops the parse and is reported as "line N: " and the reason. Parsed
      // keys are appended only after the whole text has passed, so on failure `keys` is unchanged.
      if (error != nullptr) *error = "line " + std::to_string(number_of_line) + ": " + why;
      return false;
    }
    if (key) parsed.push_back(*key);
  }
  keys.insert(keys.end(), parsed.begin(), parsed.end());
  // The stable sort merges the new keys with those already in `keys`. At the same millisecond,
  // keys already there stay first, and within one script the file's order holds.
  std::stable_sort(keys.begin(), keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) { return a.ms < b.ms; });
  return true;
}

std::string quoted_text(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += printable_text(text);
  quoted += '\'';
  return quoted;
}

// Each byte below 0x20, and 0x7F, is shown as \x with two uppercase hex digits: a tab becomes
// "\x09". Bytes of 0x80 and above pass through unchanged.
std::string printable_text(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      shown += ch;
    }
  }
  return shown;
}

}  // namespace trelloquin
