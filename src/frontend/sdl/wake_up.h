// How the program's thread wakes the window's thread, which otherwise sleeps until the
// display has events or a deadline comes. One implementation a system: wake_up_eventfd.cpp
// on Linux, wake_up_win32.cpp on Windows.
#pragma once

#include <chrono>

namespace trelloquin {

class WakeUp {
 public:
  WakeUp();
  ~WakeUp();
  WakeUp(const WakeUp&) = delete;
  WakeUp& operator=(const WakeUp&) = delete;

  // From any thread: ends the window thread's wait, or the next one at once.
  void wake();
  // The window's thread: waits until woken, until `display` (a descriptor from
  // display_connection; -1 for none) has something to read, or for `timeout`.
  void wait(std::chrono::milliseconds timeout, int display);

 private:
  int fd_ = -1;  // Linux's eventfd
  void* event_ = nullptr;  // Windows's event object
};

}  // namespace trelloquin
