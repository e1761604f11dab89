// trelloquin-headless: the command-line harness around the headless machine.
// Its stdout is the program's standard output and its exit status the program's;
// a bad harness option is one line on stderr and status 2, without running the program.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "frontend/headless/headless.h"
#include "frontend/headless/options.h"
#include "frontend/path_text.h"
#include "frontend/picture_folder.h"
#include "frontend/png_image.h"
#include "frontend/system.h"

using namespace trelloquin;

namespace {

constexpr int kUsageStatus = 2;
constexpr int kOutputStatus = 3;  // an output file could not be written
constexpr int kNoPicturesStatus = 5;  // as the program's "cannot open"

bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path_from_text(path), std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
  out.close();
  if (!out) std::fprintf(stderr, "trelloquin-headless: cannot write '%s'\n", printable_text(path).c_str());
  return static_cast<bool>(out);
}

// Writes the shots and logs the options ask for; false when one could not be written.
bool write_outputs(const HarnessOptions& options, const HeadlessResult& result) {
  bool written = true;
  for (std::size_t i = 0; i < options.shot_files.size(); ++i) {
    std::string error;
    if (!write_png(path_from_text(options.shot_files[i]), result.shots[i].picture, &error)) {
      std::fprintf(stderr, "trelloquin-headless: cannot write '%s': %s\n",
                   printable_text(options.shot_files[i]).c_str(), error.c_str());
      written = false;
    }
  }
  if (!options.sound_log.empty()) written &= write_lines(options.sound_log, result.sound_log);
  if (!options.state_log.empty()) written &= write_lines(options.state_log, result.state_log);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  HarnessCommand command = parse_harness_command_line(argc, argv);
  if (command.action == HarnessCommand::Action::kHelp) {
    std::fputs(command.text.c_str(), stdout);
    return 0;
  }
  if (command.action == HarnessCommand::Action::kRefuse) {
    std::fprintf(stderr, "trelloquin-headless: %s\n", command.text.c_str());
    return kUsageStatus;
  }
  HarnessOptions& options = command.options;
  if (!options.directory_given) {
    // the pictures the game itself would play with, so that an installed harness replays a
    // player's game from any folder
    std::optional<std::string> named = environment_variable(kPicturesVariable);
    PictureFolder folder = choose_picture_folder(named ? named->c_str() : nullptr, ".", installed_picture_folders());
    if (!folder.problem.empty()) {
      std::fprintf(stderr, "trelloquin-headless: %s\n", printable_text(folder.problem).c_str());
      return kNoPicturesStatus;
    }
    options.config.directory = folder.path;
  }
  options.config.stdout_sink = [](std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  };
  HeadlessResult result = run_headless(options.config);
  if (!write_outputs(options, result) && result.status == 0) return kOutputStatus;
  return result.status;
}
