// Placeholder until the window lands: runs the program at a player's pace without a window.
#include <cstdio>

#include "frontend/headless/headless.h"

int main(int argc, char** argv) {
  trelloquin::HeadlessConfig config;
  for (int i = 1; i < argc; ++i) config.arguments.emplace_back(argv[i]);
  config.realtime = true;
  config.stdout_sink = [](std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  };
  return trelloquin::run_headless(config).status;
}
