// Any bytes as the harness's command line, its words split at NUL bytes. An "@" in a word
// stands for this process's fixture folder (key scripts good and bad, an empty one, a
// subfolder); an input with a word that holds "/" is passed over, so that none names a file
// elsewhere (a terminal, a pipe; a plain name is looked for in the working folder, as the
// harness would). For every command line: it is run, shown the usage
// or refused with one printable line, never two of those; a run's settings are in range, its
// program arguments are the words after a "--", and written out again in the usual form they
// read the same; and each scripted moment falls on the emulated machine's clock at that
// millisecond, whatever the machine's speed.
#include <algorithm>

#include "frontend/headless/options.h"
#include "fuzz_support.h"
#include "platform/pc.h"
#include "trelloquin_version.h"

namespace trelloquin::fuzz {

namespace {

using Words = std::vector<std::string>;

const std::filesystem::path& fixtures() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = scratch_dir() / "options";
    std::filesystem::create_directories(d / "sub");
    write_file(d / "keys.txt", "# leave at once\n1500 Space\n3000 Esc\n");
    write_file(d / "crlf-keys.txt", "100 Enter\r\n604800000 F12\r\n");  // the latest moment a script may name
    write_file(d / "bad-keys.txt", "100 1\n200 Escape\n");
    write_file(d / "empty.txt", "");
    return d;
  }();
  return dir;
}

// The words of the input, "@" standing for the fixture folder; none when a word holds "/".
bool words_of(std::string_view input, Words& words) {
  std::string folder = fixtures().string() + "/";
  std::size_t at = 0;
  while (at <= input.size()) {
    std::size_t end = std::min(input.find('\0', at), input.size());
    std::string_view word = input.substr(at, end - at);
    if (word.find('/') != std::string_view::npos) return false;
    std::string expanded;
    for (char ch : word) expanded += ch == '@' ? folder : std::string(1, ch);
    words.push_back(expanded);
    at = end + 1;
  }
  return true;
}

HarnessCommand parse(const Words& words) {
  std::vector<const char*> argv{"trelloquin-headless"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  return parse_harness_command_line(static_cast<int>(argv.size() - 1), argv.data());
}

std::string two_digits(std::uint32_t n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

// The options of an accepted command line, written out as the usage shows them.
Words usual_form(const HarnessOptions& options) {
  const HeadlessConfig& config = options.config;
  Words words{"--dir", config.directory.string()};
  for (const std::string& keys : options.key_scripts) words.insert(words.end(), {"--keys", keys});
  for (std::size_t i = 0; i < config.shot_times_ms.size(); ++i) {
    words.insert(words.end(), {"--shot", std::to_string(config.shot_times_ms[i]) + ":" + options.shot_files[i]});
  }
  if (!options.sound_log.empty()) words.insert(words.end(), {"--sound-log", options.sound_log});
  if (!options.state_log.empty()) words.insert(words.end(), {"--state-log", options.state_log});
  if (config.autoplay_ms) words.insert(words.end(), {"--autoplay", std::to_string(*config.autoplay_ms)});
  if (config.until_ms) words.insert(words.end(), {"--until", std::to_string(*config.until_ms)});
  std::uint32_t clock = config.clock_start_seconds;
  words.insert(words.end(), {"--speed", std::to_string(config.readings_per_second), "--clock",
                             two_digits(clock / 3600) + ":" + two_digits(clock / 60 % 60) + ":" + two_digits(clock % 60)});
  if (config.realtime) words.push_back("--realtime");
  words.push_back("--");
  words.insert(words.end(), config.arguments.begin(), config.arguments.end());
  return words;
}

bool same_options(const HarnessOptions& a, const HarnessOptions& b) {
  const HeadlessConfig& x = a.config;
  const HeadlessConfig& y = b.config;
  bool same_keys = std::equal(x.keys.begin(), x.keys.end(), y.keys.begin(), y.keys.end(),
                              [](const ScriptedKey& p, const ScriptedKey& q) {
                                return p.ms == q.ms && p.key.ascii == q.key.ascii && p.key.scan == q.key.scan;
                              });
  return same_keys && x.directory == y.directory && x.arguments == y.arguments && x.shot_times_ms == y.shot_times_ms &&
         x.until_ms == y.until_ms && x.autoplay_ms == y.autoplay_ms && x.state_log == y.state_log &&
         x.readings_per_second == y.readings_per_second && x.clock_start_seconds == y.clock_start_seconds &&
         x.realtime == y.realtime && a.key_scripts == b.key_scripts && a.shot_files == b.shot_files &&
         a.sound_log == b.sound_log && a.state_log == b.state_log;
}

void expect_in_range(const HarnessOptions& options) {
  const HeadlessConfig& config = options.config;
  constexpr std::uint64_t kMaxMs = 1'000'000'000'000;
  expect(config.readings_per_second >= 1 && config.readings_per_second <= 100'000'000, "--speed out of range");
  expect(config.clock_start_seconds < 86400, "--clock past midnight");
  expect(!config.autoplay_ms || *config.autoplay_ms <= 60'000, "--autoplay out of range");
  expect(!config.until_ms || *config.until_ms <= kMaxMs, "--until out of range");
  expect(config.shot_times_ms.size() == options.shot_files.size(), "not one file for each shot");
  for (std::uint64_t ms : config.shot_times_ms) expect(ms <= kMaxMs, "a shot's time out of range");
  for (const std::string& file : options.shot_files) expect(!file.empty(), "a shot without a file");
  expect(config.state_log == !options.state_log.empty(), "a state log without a file, or a file without the log");
  expect(std::is_sorted(config.keys.begin(), config.keys.end(),
                        [](const ScriptedKey& a, const ScriptedKey& b) { return a.ms < b.ms; }),
         "the keys are not in time order");
}

// The program's arguments are what follows a "--" word, to the end.
void expect_program_arguments(const Words& words, const Words& arguments) {
  if (arguments.empty()) return;
  expect(arguments.size() < words.size() && std::equal(arguments.begin(), arguments.end(), words.end() - arguments.size()) &&
             words[words.size() - arguments.size() - 1] == "--",
         "the program's arguments are not the words after --");
}

// Each moment the options name maps to the first cycle at or after that millisecond on a
// machine of that speed: every moment the options take lies well within the clock's reach.
void expect_moments_on_the_clock(const HeadlessConfig& config) {
  PcConfig pc;
  pc.readings_per_second = config.readings_per_second;
  pc_power_on(pc);
  std::vector<std::uint64_t> moments = config.shot_times_ms;
  for (const ScriptedKey& key : config.keys) moments.push_back(key.ms);
  if (config.until_ms) moments.push_back(*config.until_ms);
  std::uint64_t cps = pc_cycles_per_second();
  for (std::uint64_t ms : moments) {
    unsigned __int128 exact = (static_cast<unsigned __int128>(ms) * cps + 999) / 1000;  // wide: no overflow
    EmuTime at = pc_time_at_ms(ms);
    expect(at == exact, "a moment is not the first cycle of its millisecond");
    expect(pc_milliseconds(at) >= ms && (at == 0 || pc_milliseconds(at - 1) < ms),
           "the clock does not read a moment's millisecond at its cycle");
  }
}

void check_harness_options(std::string_view input) {
  Words words;
  if (!words_of(input, words)) return;
  HarnessCommand command = parse(words);
  switch (command.action) {
    case HarnessCommand::Action::kRefuse:
      expect(!command.text.empty() && one_printable_line(command.text), "the refusal is not one printable line");
      return;
    case HarnessCommand::Action::kHelp:
      // --help shows the usage, --version the one line that names the harness and its version
      expect(command.text.find("Usage: trelloquin-headless") != std::string::npos ||
                 command.text == "trelloquin-headless " TRELLOQUIN_VERSION "\n",
             "the help shows neither the usage nor the version");
      return;
    case HarnessCommand::Action::kRun:
      break;
  }
  expect(command.text.empty(), "a command line was both run and answered");
  expect_in_range(command.options);
  expect_program_arguments(words, command.options.config.arguments);
  HarnessCommand again = parse(usual_form(command.options));
  expect(again.action == HarnessCommand::Action::kRun && same_options(again.options, command.options),
         "the options written out in the usual form read otherwise");
  expect_moments_on_the_clock(command.options.config);
}

}  // namespace

}  // namespace trelloquin::fuzz

TRELLOQUIN_FUZZ_TARGET(harness_options, trelloquin::fuzz::check_harness_options)
