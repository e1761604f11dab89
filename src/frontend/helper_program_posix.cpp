// Helper programs on POSIX: posix_spawn with the signals a program expects (none blocked,
// the usual actions), then setpriority on the new process, and on Linux the idle scheduling
// class, before it has done any work of note (it is still loading its libraries): it runs
// only on processor time that nothing else wants, so the game and its sound never wait for
// it, and the threads it starts later are so too.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "frontend/helper_program.h"
#include "frontend/system.h"

extern char** environ;

namespace trelloquin {

namespace {

bool runnable(const std::filesystem::path& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::filesystem::path find_helper_program(std::string_view name) {
  std::filesystem::path self = executable_path();
  if (!self.empty() && runnable(self.parent_path() / name)) return self.parent_path() / name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    std::size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty() || folder.front() != '/') continue;  // only absolute folders: not the current one
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (runnable(candidate)) return candidate;
  }
  return {};
}

HelperOutcome run_helper_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 int niceness) {
  HelperOutcome outcome;
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    outcome.err = std::strerror(errno);
    return outcome;
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&files, err[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, usual;
  sigemptyset(&none);
  sigemptyset(&usual);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&usual, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &usual);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  int started = posix_spawn(&child, program.c_str(), &files, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  close(err[1]);
  if (started != 0) {
    close(err[0]);
    outcome.err = std::strerror(started);
    return outcome;
  }
  errno = 0;
  int own = getpriority(PRIO_PROCESS, 0);
  if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(child), std::min(own + niceness, 19));
#ifdef SCHED_IDLE
  sched_param idle{};
  sched_setscheduler(child, SCHED_IDLE, &idle);  // posix_spawn takes only the three classic classes
#endif
  char buffer[4096];
  for (;;) {
    ssize_t got = read(err[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    outcome.err.append(buffer, static_cast<std::size_t>(got));
  }
  close(err[0]);
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {}
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return outcome;
}

}  // namespace trelloquin
