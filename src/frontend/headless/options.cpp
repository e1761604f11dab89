// parse_harness_command_line: CLI11 sorts the words into options and their values; each
// value is then checked and applied in the order given, so the first bad one is reported.
// An option is one row of kOptions and the function that applies its value.
#include "frontend/headless/options.h"
#include "frontend/path_text.h"

#include "frontend/replay.h"
#include "frontend/whole_file.h"
#include "trelloquin_version.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <map>

namespace trelloquin {

namespace {

// Every refusal the apply functions find is thrown as this and turned into a kRefuse command by
// parse_harness_command_line, so the first bad value ends parsing.
struct UsageError {
  std::string message;
};

constexpr std::uint64_t kMaxMs = 1'000'000'000'000;  // about 31 years of emulated time

std::string quoted(const std::string& text) { return "'" + printable_text(text) + "'"; }

std::uint64_t whole_number(const char* option, const std::string& text, std::uint64_t min, std::uint64_t max) {
  // Only plain digits, at most 15 of them, pass, which keeps std::stoull from overflowing or
  // throwing; signs, spaces and an empty text are refused, while "007" reads as 7.
  bool digits = !text.empty() && text.size() <= 15 && text.find_first_not_of("0123456789") == std::string::npos;
  std::uint64_t value = digits ? std::stoull(text) : 0;
  if (!digits || value < min || value > max) {
    // For example --until 12a is refused as: --until takes a whole number from 0 to 1000000000000,
    // not '12a'.
    throw UsageError{std::string(option) + " takes a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not " + quoted(text)};
  }
  return value;
}

// The whole file, or a refusal when it cannot be read or is too long to be a key script.
std::string key_script_text(const std::string& path) {
  std::string text, error;
  // The read is capped at kMaxKeyScriptBytes; a longer or unreadable file ends in the same refusal
  // with read_whole_file's reason.
  if (!read_whole_file(path_from_text(path), kMaxKeyScriptBytes, &text, &error)) {
    throw UsageError{"cannot read key script " + quoted(path) + ": " + error};
  }
  return text;
}

void apply_dir(const std::string& value, HarnessOptions& options) {
  std::error_code error;
  // The error code is not looked at: any failure to see a directory reads as none there.
  if (!std::filesystem::is_directory(path_from_text(value), error)) {
    throw UsageError{"no such directory " + quoted(value)};
  }
  options.config.directory = path_from_text(value);
  // directory_given stops main from choosing the picture folder itself.
  options.directory_given = true;
}

void apply_keys(const std::string& value, HarnessOptions& options) {
  std::string error;
  if (!parse_key_script(key_script_text(value), options.config.keys, &error)) {
    throw UsageError{"key script " + quoted(value) + ", " + error};
  }
  // The script's name is kept so that apply_options can refuse it beside --replay.
  options.key_scripts.push_back(value);
}

void apply_shot(const std::string& value, HarnessOptions& options) {
  std::size_t colon = value.find(':');
  // The split is at the first colon, so 1500:a.png gives 1500 and a.png, 1500:C:\x.png keeps
  // C:\x.png whole, and 1500: or a lone 1500 are refused.
  if (colon == std::string::npos || colon + 1 >= value.size()) {
    throw UsageError{"--shot takes MS:FILE.png, not " + quoted(value)};
  }
  // Times and files grow together, so entry i of shot_times_ms pairs with shot_files[i] when main
  // writes the PNGs.
  options.config.shot_times_ms.push_back(whole_number("--shot", value.substr(0, colon), 0, kMaxMs));
  options.shot_files.push_back(value.substr(colon + 1));
}

std::string file_name(const char* option, const std::string& value) {
  // Only an empty name is refused here; whether the file can be written is found when main writes
  // the log.
  if (value.empty()) throw UsageError{std::string(option) + " needs a file name"};
  return value;
}

void apply_sound_log(const std::string& value, HarnessOptions& options) {
  options.sound_log = file_name("--sound-log", value);
}

void apply_state_log(const std::string& value, HarnessOptions& options) {
  options.state_log = file_name("--state-log", value);
  // The config flag is what makes the host log states; the file name alone would not.
  options.config.state_log = true;
}

void apply_autoplay(const std::string& value, HarnessOptions& options) {
  options.config.autoplay_ms = whole_number("--autoplay", value, 0, 60'000);
}

void apply_until(const std::string& value, HarnessOptions& options) {
  // Without a replay a later --until replaces an earlier one; after --replay it can only bring the
  // stop earlier, as apply_replay does when --until came first.
  std::uint64_t until = whole_number("--until", value, 0, kMaxMs);
  // with a replay, it stops at whichever comes first: the replay's end or this
  options.config.until_ms =
      options.config.until_ms && !options.replay.empty() ? std::min(*options.config.until_ms, until) : until;
}

void apply_speed(const std::string& value, HarnessOptions& options) {
  // The top of the range fits in std::uint32_t, so the cast keeps the value.
  options.config.readings_per_second = static_cast<std::uint32_t>(whole_number("--speed", value, 1, 100'000'000));
  // speed_or_clock lets apply_options refuse these beside --replay.
  options.speed_or_clock = true;
}

// "HH:MM:SS", or with a fraction of a second, "HH:MM:SS.ffffff", as a replay keeps it.
void apply_clock(const std::string& value, HarnessOptions& options) {
  if (!parse_time_of_day(value, options.config.clock_start_seconds, options.config.clock_start_micros)) {
    throw UsageError{"--clock takes a time of day HH:MM:SS or HH:MM:SS.ffffff, not " + quoted(value)};
  }
  options.speed_or_clock = true;
}

void apply_replay(const std::string& value, HarnessOptions& options) {
  // A second --replay is refused at once, before its file is read.
  if (!options.replay.empty()) throw UsageError{"--replay takes one replay, not two"};
  std::string text, error;
  Replay replay;
  if (!read_whole_file(path_from_text(value), kMaxKeyScriptBytes, &text, &error))
    throw UsageError{"cannot read replay " + quoted(value) + ": " + error};
  if (!parse_replay(text, replay, &error)) throw UsageError{"replay " + quoted(value) + ", " + error};
  HeadlessConfig& config = options.config;
  // Copies the replay's MachineStart part, which holds the speed, clock and program arguments,
  // over the config's; its keys then replace any gathered so far.
  static_cast<MachineStart&>(config) = replay;
  config.keys = replay.keys;
  config.until_ms = config.until_ms ? std::min(*config.until_ms, replay.end_ms) : replay.end_ms;
  // The name is set last so that a later --until sees a replay and keeps the earlier of the two
  // stops.
  options.replay = value;
}

// CLI11 hands a flag's "true" for --realtime (and for --realtime=true).
void apply_realtime(const std::string& value, HarnessOptions& options) {
  // So --realtime=false is refused rather than taken to turn pacing off.
  if (value != "true") throw UsageError{"--realtime takes no value, not " + quoted(value)};
  options.config.realtime = true;
}

// One row per option: a null value_name makes it a flag, and apply receives each of its values in
// turn.
struct OptionSpec {
  const char* name;
  const char* value_name;  // nullptr for a flag
  const char* help;
  void (*apply)(const std::string& value, HarnessOptions& options);
};

constexpr OptionSpec kOptions[] = {
    {"--dir", "DIR",
     "the program's current directory, where it finds all.bmp and screen.bmp (default: where the "
     "game finds them: $TRELLOQUIN_PICTURES, else . when it holds both, else the installed ones)",
     apply_dir},
    {"--keys", "FILE", "a key script: 'MS KEY' a line, KEY typed at emulated millisecond MS; # starts a comment",
     apply_keys},
    {"--shot", "MS:FILE.png", "the display at emulated millisecond MS, written as a PNG (repeatable)", apply_shot},
    {"--sound-log", "FILE", "one line for each speaker change: 'MS on HZ' or 'MS off'", apply_sound_log},
    {"--state-log", "FILE", "one JSON line for each change of the game's state", apply_state_log},
    {"--autoplay", "MS", "a player that shoots each villain MS (0-60000) milliseconds after it shows", apply_autoplay},
    {"--until", "MS", "stop with status 124 at emulated millisecond MS if the program still runs", apply_until},
    {"--speed", "N", "clock readings in an emulated second, 1-100000000 (default 40000)", apply_speed},
    {"--clock", "HH:MM:SS", "the time of day at start, to the microsecond: HH:MM:SS.ffffff (default 12:00:00)",
     apply_clock},
    {"--replay", "FILE",
     "plays a replay exactly: its keys, speed, clock and program arguments, to its end (status 124 "
     "if the program still runs)",
     apply_replay},
    {"--realtime", nullptr, "pace like the window instead of running as fast as possible", apply_realtime},
};

void describe_options(CLI::App& app) {
  app.allow_extras();  // the words after -- and any stray word are looked at afterwards
  app.footer("The program's own arguments go after --, as in: trelloquin-headless --until 5000 -- c");
  for (const OptionSpec& spec : kOptions) {
    CLI::Option* option =
        spec.value_name != nullptr ? app.add_option(spec.name, spec.help) : app.add_flag(spec.name, spec.help);
    // TakeAll keeps every repeat's value for apply_options; one value per occurrence leaves b of
    // --keys a b among the extras, refused later as unexpected.
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    if (spec.value_name != nullptr) option->type_name(spec.value_name)->allow_extra_args(false);
  }
}

const OptionSpec& spec_of(const CLI::Option& option) {
  for (const OptionSpec& spec : kOptions) {
    if (option.get_name() == spec.name) return spec;
  }
  // An option CLI11 reports that has no row here is refused rather than skipped.
  throw UsageError{"unknown option " + quoted(option.get_name())};
}

// The words CLI11 did not take: nothing, or -- and the program's arguments.
std::vector<std::string> program_arguments(const std::vector<std::string>& rest) {
  if (rest.empty()) return {};
  const std::string& first = rest.front();
  // Everything after the first -- belongs to the program, dashes included; a stray -x reads as an
  // unknown option, while a lone - or any other word is unexpected.
  if (first == "--") return {rest.begin() + 1, rest.end()};
  if (first.size() > 1 && first[0] == '-') throw UsageError{"unknown option " + quoted(first)};
  throw UsageError{"unexpected " + quoted(first) + " (the program's own arguments go after --)"};
}

HarnessOptions apply_options(const CLI::App& app) {
  HarnessOptions options;
  std::map<const CLI::Option*, std::size_t> taken;  // values of each option applied so far
  for (const CLI::Option* option : app.parse_order()) {
    // parse_order lists each occurrence and taken counts them, so in --shot 1:a.png --until 9
    // --shot 2:b.png the second --shot gets results()[1], 2:b.png.
    std::size_t index = taken[option]++;
    spec_of(*option).apply(option->results().at(index), options);
  }
  // Stray words are refused here, before the replay checks, so they read as unexpected rather than
  // as a clash with --replay.
  std::vector<std::string> arguments = program_arguments(app.remaining());
  if (!options.replay.empty()) {
    // a replay is the whole session: nothing may add keys to it or change the machine
    if (!options.key_scripts.empty())
      throw UsageError{"--replay and --keys cannot go together: a replay holds its keys"};
    if (options.speed_or_clock) throw UsageError{"--replay sets the machine's speed and clock itself"};
    // Even a lone -- counts here, since it stays among the remaining words.
    if (!app.remaining().empty()) throw UsageError{"--replay sets the program's arguments itself"};
    return options;
  }
  // With a replay the arguments came from its MachineStart part instead.
  options.config.arguments = arguments;
  return options;
}

// CLI11's own complaints, in the words of the others.
std::string complaint(const CLI::ParseError& error) {
  std::string what = error.what();
  // "--until: 1 required MS missing" when an option ends the command line or has "=" and nothing
  std::size_t colon = what.find(':');
  // Only a message that begins with an option and says missing after its first colon is reworded
  // to that option and needs a value; any other passes through printable_text.
  if (what.rfind("--", 0) == 0 && colon != std::string::npos && what.find(" missing", colon) != std::string::npos) {
    return printable_text(what.substr(0, colon)) + " needs a value";
  }
  return printable_text(what);
}

}  // namespace

HarnessCommand parse_harness_command_line(int argc, const char* const* argv) {
  CLI::App app{
      "Runs Trelloquin on the headless machine: scripted keys in; its output, exit status, "
      "screens and sounds out.",
      "trelloquin-headless"};
  describe_options(app);
  app.set_version_flag("--version", std::string("trelloquin-headless ") + TRELLOQUIN_VERSION, "the harness's version");
  HarnessCommand command;
  try {
    // With argc 0 nothing is parsed and apply_options returns the defaults.
    if (argc > 0) app.parse(argc, argv);
    command.options = apply_options(app);
  } catch (const CLI::CallForHelp&) {
    command.action = HarnessCommand::Action::kHelp;
    command.text = app.help();
  } catch (const CLI::CallForVersion& version) {
    command.action = HarnessCommand::Action::kHelp;
    command.text = std::string(version.what()) + "\n";
  } catch (const CLI::ParseError& error) {
    command.action = HarnessCommand::Action::kRefuse;
    command.text = complaint(error);
  } catch (const UsageError& error) {
    command.action = HarnessCommand::Action::kRefuse;
    command.text = error.message;
  }
  return command;
}

}  // namespace trelloquin
