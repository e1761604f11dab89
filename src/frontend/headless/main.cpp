// trelloquin-headless: the command-line harness around the headless machine.
// Its stdout is the program's standard output and its exit status the program's;
// a bad harness option is one line on stderr and status 2, without running the program.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/headless/headless.h"
#include "frontend/png_image.h"

using namespace trelloquin;

namespace {

constexpr int kUsageStatus = 2;
constexpr int kOutputStatus = 3;  // an output file could not be written

const char* const kUsage =
    "usage: trelloquin-headless [--dir DIR] [--keys FILE] [--shot MS:FILE.png]... [--sound-log FILE]\n"
    "                           [--state-log FILE] [--autoplay MS] [--until MS] [--speed N]\n"
    "                           [--clock HH:MM:SS] [--realtime] [-- program arguments]\n";

struct Options {
  HeadlessConfig config;
  std::vector<std::string> shot_files;
  std::string sound_log;
  std::string state_log;
};

struct UsageError {
  std::string message;
};

bool parse_number(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoull(text);
  return value <= max;
}

std::uint64_t number_option(const std::string& option, const std::string& text, std::uint64_t min, std::uint64_t max) {
  std::uint64_t value = 0;
  if (!parse_number(text, max, value) || value < min) {
    throw UsageError{option + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not '" + text + "'"};
  }
  return value;
}

std::uint32_t parse_clock(const std::string& text) {
  unsigned h = 0, m = 0, s = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%2u:%2u:%2u%c", &h, &m, &s, &tail) != 3 || h > 23 || m > 59 || s > 59) {
    throw UsageError{"--clock takes a time of day HH:MM:SS, not '" + text + "'"};
  }
  return h * 3600 + m * 60 + s;
}

void read_keys(const std::string& path, HeadlessConfig& config) {
  std::ifstream in(path, std::ios::binary);
  struct stat info {};
  if (!in || ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    throw UsageError{"cannot read key script '" + path + "'"};
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!parse_key_script(text.str(), config.keys, &error)) throw UsageError{"key script '" + path + "', " + error};
}

Options parse(int argc, char** argv) {
  Options options;
  HeadlessConfig& config = options.config;
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw UsageError{std::string(argv[i]) + " needs a value"};
    return argv[++i];
  };
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--dir") {
      config.directory = value(i);
      struct stat info {};
      if (::stat(config.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw UsageError{"no such directory '" + config.directory.string() + "'"};
      }
    } else if (arg == "--keys") {
      read_keys(value(i), config);
    } else if (arg == "--shot") {
      std::string spec = value(i);
      std::size_t colon = spec.find(':');
      if (colon == std::string::npos || colon + 1 >= spec.size()) {
        throw UsageError{"--shot takes MS:FILE.png, not '" + spec + "'"};
      }
      config.shot_times_ms.push_back(number_option("--shot", spec.substr(0, colon), 0, 1'000'000'000'000));
      options.shot_files.push_back(spec.substr(colon + 1));
    } else if (arg == "--sound-log") {
      options.sound_log = value(i);
    } else if (arg == "--state-log") {
      options.state_log = value(i);
      config.state_log = true;
    } else if (arg == "--autoplay") {
      config.autoplay_ms = number_option(arg, value(i), 0, 60'000);
    } else if (arg == "--until") {
      config.until_ms = number_option(arg, value(i), 0, 1'000'000'000'000);
    } else if (arg == "--speed") {
      config.readings_per_second = static_cast<std::uint32_t>(number_option(arg, value(i), 1, 100'000'000));
    } else if (arg == "--clock") {
      config.clock_start_seconds = parse_clock(value(i));
    } else if (arg == "--realtime") {
      config.realtime = true;
    } else if (arg.rfind("--", 0) == 0) {
      throw UsageError{"unknown option '" + arg + "'"};
    } else {
      throw UsageError{"unexpected '" + arg + "' (the program's own arguments go after --)"};
    }
  }
  for (; i < argc; ++i) config.arguments.emplace_back(argv[i]);
  return options;
}

bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
  out.close();
  if (!out) std::fprintf(stderr, "trelloquin-headless: cannot write '%s'\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parse(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "trelloquin-headless: %s\n", error.message.c_str());
    return kUsageStatus;
  }
  options.config.stdout_sink = [](std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  };
  HeadlessResult result = run_headless(options.config);
  bool written = true;
  for (std::size_t i = 0; i < options.shot_files.size(); ++i) {
    std::string error;
    if (!write_png(options.shot_files[i], result.shots[i].picture, &error)) {
      std::fprintf(stderr, "trelloquin-headless: cannot write '%s': %s\n", options.shot_files[i].c_str(), error.c_str());
      written = false;
    }
  }
  if (!options.sound_log.empty()) written &= write_lines(options.sound_log, result.sound_log);
  if (!options.state_log.empty()) written &= write_lines(options.state_log, result.state_log);
  if (!written && result.status == 0) return kOutputStatus;
  return result.status;
}
