// TRELLOQUIN_TRACE=FILE: timestamps for the window's benchmark, one event a line:
//   key EVENT_US TAKEN_US    a key event (its SDL timestamp, and when the host took it)
//   present US EMU_US HASH TOOK_US
//                            a frame presented, with a hash of its picture and how long
//                            handing it to the display took
//   pace US EMU_US STALLS    real time against emulated time, every 100 emulated ms,
//                            and the stalls dropped so far
//   speaker US DUE_US on|off a speaker change, and when it was due in real time
//   sound DUE_US HANDED_US   the first sample of a change handed to the audio device
// Times are microseconds of the steady clock since the window opened.
#pragma once

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace trelloquin {

class Trace {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Trace(const char* path) {
    if (path != nullptr && *path != 0) file_ = std::fopen(path, "w");
  }
  ~Trace() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool on() const { return file_ != nullptr; }
  long long us(Clock::time_point t) const {
    return std::chrono::duration_cast<std::chrono::microseconds>(t - origin_).count();
  }
  long long now_us() const { return us(Clock::now()); }
  Clock::time_point origin() const { return origin_; }

  __attribute__((format(printf, 2, 3))) void line(const char* format, ...) {
    if (file_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
    std::fputc('\n', file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
  Clock::time_point origin_ = Clock::now();
  std::mutex mutex_;
};

}  // namespace trelloquin
