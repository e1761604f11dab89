// WakeUp on Linux: an eventfd, waited on with poll beside the display's connection.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "frontend/sdl/wake_up.h"

namespace trelloquin {

WakeUp::WakeUp() { fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

WakeUp::~WakeUp() {
  if (fd_ >= 0) close(fd_);
}

void WakeUp::wake() {
  std::uint64_t one = 1;
  if (fd_ >= 0 && write(fd_, &one, sizeof one) < 0) {
    // the counter is full: the window has plenty of wake-ups waiting already
  }
}

void WakeUp::wait(std::chrono::milliseconds timeout, int display) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {display, POLLIN, 0}};
  int count = display >= 0 ? 2 : 1;
  int ms = static_cast<int>(std::clamp<std::int64_t>(timeout.count(), 0, 24 * 3600 * 1000));
  if (poll(fds, static_cast<nfds_t>(count), ms) > 0 && (fds[0].revents & POLLIN) != 0) {
    std::uint64_t wakes = 0;
    if (read(fd_, &wakes, sizeof wakes) < 0) wakes = 0;  // another read already took them
  }
}

}  // namespace trelloquin
