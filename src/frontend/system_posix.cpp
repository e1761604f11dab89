// The system seam on POSIX systems (Linux, the BSDs, macOS).
#include "frontend/system_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "frontend/system.h"

namespace trelloquin {

namespace {

std::atomic<bool> stop_asked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void on_stop_signal(int) { stop_asked.store(true); }

// The user's home folder: $HOME, else the password database's; null when there is none.
const char* home_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  return home;
}

}  // namespace

std::filesystem::path xdg_folder(const char* variable, const char* home, const char* fallback) {
  if (variable != nullptr && variable[0] == '/') return std::filesystem::path(variable) / "trelloquin";
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / fallback / "trelloquin";
  return {};
}

std::filesystem::path config_folder() { return xdg_folder(std::getenv("XDG_CONFIG_HOME"), home_folder(), ".config"); }

std::filesystem::path state_folder() {
  return xdg_folder(std::getenv("XDG_STATE_HOME"), home_folder(), ".local/state");
}

std::filesystem::path executable_path() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self;
}

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

void catch_stop_requests() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal closed: the player has gone
  // a closed pipe or socket makes a write fail, which the writer hears of, instead of
  // ending the process (the session's settings and replay unsaved)
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void request_stop() { stop_asked.store(true); }

bool stop_requested() { return stop_asked.load(); }

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

LocalTime local_time() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  LocalTime time;
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  time.second = local.tm_sec;
  time.micros = static_cast<std::uint32_t>(now.tv_usec);
  return time;
}

}  // namespace trelloquin
