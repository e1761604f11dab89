// WakeUp on Windows: an event object, waited on beside the thread's window messages, so that
// the window's own events wake the thread as soon as the program's frames do.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "frontend/sdl/wake_up.h"

namespace trelloquin {

WakeUp::WakeUp() { event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr); }

WakeUp::~WakeUp() {
  if (event_ != nullptr) CloseHandle(event_);
}

void WakeUp::wake() {
  if (event_ != nullptr) SetEvent(event_);
}

void WakeUp::wait(std::chrono::milliseconds timeout, int) {
  auto ms = static_cast<DWORD>(std::clamp<std::int64_t>(timeout.count(), 0, 24 * 3600 * 1000));
  HANDLE event = event_;
  MsgWaitForMultipleObjects(event != nullptr ? 1 : 0, &event, FALSE, ms, QS_ALLINPUT);
}

}  // namespace trelloquin
