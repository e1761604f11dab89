// The settings file: read with inih, written by hand (one "name = value" a line).
#include "frontend/settings.h"

#include <ini.h>

#include <algorithm>
#include <charconv>

#include "frontend/file_writer.h"
#include "frontend/path_text.h"
#include "frontend/whole_file.h"

namespace trelloquin {

namespace {

constexpr std::size_t kMaxProblems = 20;  // kept in full; the rest are counted
constexpr std::size_t kProblemsInALine = 3;  // named in the line on stderr

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A value as the file shows it, cut short when it is long or holds unprintable bytes.
std::string quoted(std::string_view value) {
  std::string out;
  for (unsigned char c : value.substr(0, 24)) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  return "'" + out + (value.size() > 24 ? "...'" : "'");
}

bool parse_yes_no(std::string_view value, bool& out) {
  std::string word = lower(value);
  if (word == "yes" || word == "true" || word == "on" || word == "1") {
    out = true;
    return true;
  }
  if (word == "no" || word == "false" || word == "off" || word == "0") {
    out = false;
    return true;
  }
  return false;
}

bool parse_whole(std::string_view value, int low, int high, int& out) {
  int number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc{} || end != value.data() + value.size() || number < low || number > high) return false;
  out = number;
  return true;
}

class Reader {
 public:
  SettingsRead read;
  std::size_t uncounted = 0;  // problems beyond kMaxProblems

  void problem(std::string text) {
    if (read.problems.size() < kMaxProblems) {
      read.problems.push_back(std::move(text));
    } else {
      ++uncounted;
    }
  }

  // One "name = value" line; the setting keeps its default when the value will not do.
  void setting(std::string_view section, std::string_view name, std::string_view value) {
    WindowSettings& s = read.settings;
    if (!section.empty()) return problem("unknown setting " + quoted(name) + " in section " + quoted(section));
    std::string key = lower(name);
    if (key == "fullscreen" || key == "mute" || key == "pause_when_minimised") {
      bool& field = key == "fullscreen" ? s.fullscreen : key == "mute" ? s.mute : s.pause_when_minimised;
      if (!parse_yes_no(value, field)) problem(key + " is " + quoted(value) + ", not yes or no");
    } else if (key == "width" || key == "height") {
      bool across = key == "width";
      int low = across ? WindowSettings::kMinWidth : WindowSettings::kMinHeight;
      if (!parse_whole(value, low, WindowSettings::kMaxSide, across ? s.width : s.height)) {
        problem(key + " is " + quoted(value) + ", not a whole number from " + std::to_string(low) + " to " +
                std::to_string(WindowSettings::kMaxSide));
      }
    } else if (key == "volume") {
      if (!parse_whole(value, 0, 100, s.volume))
        problem("volume is " + quoted(value) + ", not a whole number from 0 to 100");
    } else {
      problem("unknown setting " + quoted(name));
    }
  }

  static int handler(void* user, const char* section, const char* name, const char* value) {
    try {
      static_cast<Reader*>(user)->setting(section, name, value);
    } catch (...) {  // out of memory: the rest of the file is not worth a crash
      return 0;
    }
    return 1;
  }
};

// The parser reads a line into a buffer of INI_MAX_LINE bytes and takes the rest of a longer
// line as a line of its own; the longest line read leaves room for a BOM and CR LF.
static_assert(kMaxSettingsLine + 6 < INI_MAX_LINE);

// `text` with every line longer than kMaxSettingsLine made empty (so the lines keep their
// numbers), each such line a problem.
std::string without_long_lines(const std::string& text, Reader& reader) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t line = 1;
  for (std::size_t start = 0; start < text.size(); ++line) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view content(text.data() + start, end - start);
    if (line == 1 && content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    if (content.ends_with('\r')) content.remove_suffix(1);
    if (content.size() > kMaxSettingsLine) {
      reader.problem("line " + std::to_string(line) + " is longer than " + std::to_string(kMaxSettingsLine) +
                     " characters");
    } else {
      kept.append(text, start, end - start);
    }
    if (end < text.size()) kept += '\n';
    start = end + 1;
  }
  return kept;
}

}  // namespace

SettingsRead parse_settings(std::string_view text) {
  Reader reader;
  std::string whole(text.substr(0, text.find('\0')));  // the parser reads a C string
  if (whole.size() < text.size()) reader.problem("the file holds a zero byte; read up to it");
  whole = without_long_lines(whole, reader);
  int first_error = ini_parse_string(whole.c_str(), &Reader::handler, &reader);
  if (first_error > 0) {
    // the size checks that the handler made come first: put the line's problem before them
    reader.read.problems.insert(reader.read.problems.begin(),
                                "line " + std::to_string(first_error) + " is not 'name = value'");
  } else if (first_error < 0) {
    reader.problem("it could not be read");
  }
  if (reader.uncounted > 0) reader.read.problems.push_back("and " + std::to_string(reader.uncounted) + " more");
  // a window size needs both sides
  WindowSettings& s = reader.read.settings;
  if ((s.width == 0) != (s.height == 0)) s.width = s.height = 0;
  return reader.read;
}

std::string format_settings(const WindowSettings& s) {
  auto yes_no = [](bool value) { return value ? "yes" : "no"; };
  std::string text = "# Trelloquin's window settings, written by the game when one changes.\n";
  text += "fullscreen = " + std::string(yes_no(s.fullscreen)) + "\n";
  if (s.width > 0 && s.height > 0) {
    text += "width = " + std::to_string(s.width) + "\n";
    text += "height = " + std::to_string(s.height) + "\n";
  }
  text += "volume = " + std::to_string(s.volume) + "\n";
  text += "mute = " + std::string(yes_no(s.mute)) + "\n";
  text += "pause_when_minimised = " + std::string(yes_no(s.pause_when_minimised)) + "\n";
  return text;
}

void fit_window_size(WindowSettings& s) {
  s.width = std::clamp(s.width, WindowSettings::kMinWidth, WindowSettings::kMaxSide);
  s.height = std::clamp(s.height, WindowSettings::kMinHeight, WindowSettings::kMaxSide);
}

float volume_gain(int volume) {
  float share = static_cast<float>(std::clamp(volume, 0, 100)) / WindowSettings::kDefaultVolume;
  return share * share;
}

SettingsRead load_settings(const std::filesystem::path& path) {
  SettingsRead defaults;
  auto fail = [&](const std::string& why) {
    defaults.problems.push_back(why);
    return defaults;
  };
  // never saved yet: nothing there (a file where its folder should be is a problem to tell)
  std::error_code looked;
  std::filesystem::file_status found = std::filesystem::status(path, looked);
  if (found.type() == std::filesystem::file_type::not_found && looked == std::errc::no_such_file_or_directory) {
    return defaults;
  }
  std::string text, error;
  if (!read_whole_file(path, kMaxSettingsBytes, &text, &error)) return fail(error);
  if (text.empty()) return fail("it is empty");
  return parse_settings(text);
}

bool save_settings(const std::filesystem::path& path, const WindowSettings& settings, std::string* error) {
  return write_file_replacing(path, format_settings(settings), error);
}

std::string describe_settings_problems(const std::filesystem::path& path, const std::vector<std::string>& problems) {
  if (problems.empty()) return "";
  std::string line = "trelloquin: settings file " + path_text(path) + ": ";
  for (std::size_t i = 0; i < problems.size() && i < kProblemsInALine; ++i) line += (i > 0 ? "; " : "") + problems[i];
  if (problems.size() > kProblemsInALine) line += "; and more";
  return line + " (the defaults used instead)";
}

}  // namespace trelloquin
