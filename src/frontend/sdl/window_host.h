// The window's PcHost, on two threads that never wait for each other.
//  - The program's thread runs the emulated PC. The program is busy waits that call the
//    host back about once per emulated millisecond (on_time): there the host sleeps until
//    real time catches up, types the keys that came, and hands over the picture rows that
//    changed (FrameHandOver).
//  - The window's thread (the main thread, where SDL lives) takes the host's events,
//    presents the frames, and leaves the window's own keys to WindowControls (fullscreen,
//    sound, settings) and window_files.h (screenshots, replays saved).
// So a frame that is slow to reach the display never holds up the program, nor its sound.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/key_feed.h"
#include "frontend/pacer.h"
#include "frontend/replay.h"
#include "frontend/sdl/audio.h"
#include "frontend/sdl/frame_handover.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/trace.h"
#include "frontend/sdl/video.h"
#include "frontend/sdl/wake_up.h"
#include "frontend/sdl/window_controls.h"
#include "frontend/sdl/window_files.h"
#include "frontend/sdl/window_videos.h"
#include "frontend/settings.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace trelloquin {

class WindowHost final : public PcHost {
 public:
  using Clock = Pacer::Clock;

  // `settings` as read at start; they are saved to `settings_path` (none when empty) when
  // the player changes one.
  WindowHost(Video& video, AudioOutput& audio, Trace& trace, const WindowSettings& settings,
             std::filesystem::path settings_path);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Keeps a replay of the session: every key the PC takes, and the player leaving; F7
  // saves the replay so far into `folder` (nowhere when empty).
  void record(ReplayRecorder* recorder, std::filesystem::path folder);
  // Shows a replay instead of a game: its keys reach the PC at their moments, the player's
  // do not; Esc or closing the window ends the playback, and at the replay's end the last
  // picture stays until then.
  void play_back(const Replay* replay);

  // After pc_power_on: real time starts now.
  void start();
  // Runs `program` on a thread of its own while this thread serves the window, until the
  // program has ended; its exit status. The window opens only when the program first shows
  // more than its console text (or sounds): `open_window` opens it then, and returns 0, or
  // the status to end with when it cannot (the program is stopped where it stands). A
  // program that only writes text (the greeting) ends without a window.
  int run(const std::function<int()>& program, const std::function<int()>& open_window);
  // Whether the window was opened, and whether it could not be when it was wanted.
  bool window_opened() const { return window_ == WindowState::kOpen; }
  bool window_failed() const { return window_ == WindowState::kFailed; }
  // The display went away under the window: asks the program to leave, waits until it has
  // (the farewell report written), saves the settings and returns the program's status.
  // For the window's thread, from inside a call to the display that cannot return.
  int leave_without_display();

  // Why the program's output could not be written to stdout (errno), 0 when it was; once
  // the program has ended.
  int output_error() const { return output_error_; }

  // the program's thread
  EmuTime on_time(EmuTime now) override;
  void on_stdout(std::string_view bytes) override;
  void on_speaker(EmuTime now, bool on, std::uint32_t divisor) override;

 private:
  enum class WindowState { kDark, kWanted, kOpen, kFailed };

  // the program's thread
  void await_window(EmuTime now);
  bool quiet(EmuTime now) const;
  void type_keys(EmuTime now);
  void wait_after_replay();
  void sleep_until(Clock::time_point due);
  void stay_paused();
  // the window's thread
  void serve();
  void take_events();
  void handle_event(const SDL_Event& event);
  void window_key(Action action);
  void window_event(const SDL_WindowEvent& event);
  void show_frame();
  void wait_for_work(Clock::time_point until);
  void set_paused(bool paused);
  // from the window's thread to the program's
  void wake_program();

  Video& video_;
  AudioOutput& audio_;
  Trace& trace_;
  WakeUp wake_window_;  // the program's thread wakes the window's

  // between the threads, under mutex_
  std::mutex mutex_;
  std::condition_variable program_wakes_;  // a key, a pause ended, or the player leaving
  std::vector<KeyStroke> keys_;  // typed in the window, not yet given to the PC
  std::atomic<bool> keys_waiting_{false};
  std::atomic<bool> paused_{false};
  FrameHandOver frames_;
  std::atomic<bool> finished_{false};
  int status_ = 0;
  std::atomic<WindowState> window_{WindowState::kDark};
  int window_failure_ = 0;  // the status to end with when the window could not open
  Clock::duration refresh_{};  // the display's, once the window is open
  std::thread program_;

  // the program's thread
  bool frames_started_ = false;  // the window is open and takes frames
  std::unique_ptr<Pacer> pacer_;
  EmuTime step_ = 1;  // an emulated millisecond
  bool leaving_ = false;  // PlayerLeaves thrown once; the farewell runs after it
  EmuTime next_pace_ = 0;
  std::uint64_t seen_generation_ = 0;
  EmuTime last_activity_ = 0;  // when the program last drew or sounded
  // Every call of on_time belongs to one emulated millisecond: the host asks to be called at
  // the first moment of each, which is where the headless machine types a key script's keys,
  // so a session kept as its keys and their milliseconds plays again exactly.
  std::uint64_t ms_ = 0;
  ReplayRecorder* recorder_ = nullptr;
  const Replay* playback_ = nullptr;
  KeyFeed replay_keys_;
  std::atomic<bool> playback_ends_{false};  // the viewer pressed Esc
  int output_error_ = 0;  // the first write to stdout that failed

  // the window's thread
  KeyboardMapper keyboard_;
  PadMapper pads_;
  WindowControls controls_;
  WindowFiles files_;
  WindowVideos videos_;  // F6
  int display_fd_ = -1;  // the display's connection, to wait on for its events
  Picture picture_;  // the display as the window shows it
  std::uint64_t picture_ms_ = 0;  // the emulated millisecond it shows
  Video::RowMarks picture_rows_;
  std::filesystem::path replay_folder_;
};

}  // namespace trelloquin
