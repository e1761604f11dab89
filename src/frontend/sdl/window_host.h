// The window's PcHost, on two threads that never wait for each other.
//  - The program's thread runs the emulated PC. The program is busy waits that call the
//    host back about once per emulated millisecond (on_time): there the host sleeps until
//    real time catches up, types the keys that came, and hands over the picture rows that
//    changed (at once after a key, else once a refresh).
//  - The window's thread (the main thread, where SDL lives) takes the host's events,
//    presents the frames, shows the window's note and keeps the settings.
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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/pacer.h"
#include "frontend/replay.h"
#include "frontend/sdl/audio.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/trace.h"
#include "frontend/sdl/video.h"
#include "frontend/settings.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace trelloquin {

// Set by SIGINT and SIGTERM, by the window closed and by the window destroyed: the player
// leaves at the next deadline.
extern std::atomic<bool> stop_requested;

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
  // program has ended; its exit status.
  int run(const std::function<int()>& program);
  // The display went away under the window: asks the program to leave, waits until it has
  // (the farewell report written), saves the settings and returns the program's status.
  // For the window's thread, from inside a call to the display that cannot return.
  int leave_without_display();

  // the program's thread
  EmuTime on_time(EmuTime now) override;
  void on_stdout(std::string_view bytes) override;
  void on_speaker(EmuTime now, bool on, std::uint32_t divisor) override;

 private:
  // the program's thread
  bool quiet(EmuTime now) const;
  void type_keys(EmuTime now);
  void type_replay_keys();
  void wait_after_replay();
  void sleep_until(Clock::time_point due);
  void stay_paused();
  void hand_over_display(EmuTime now, Clock::time_point real);
  // the window's thread
  void serve();
  void take_events();
  void handle_event(const SDL_Event& event);
  void window_key(HostInput::Kind kind);
  void window_event(const SDL_WindowEvent& event);
  void show_frame();
  void wait_for_work(Clock::time_point until);
  void set_paused(bool paused);
  void change_settings(const WindowSettings& settings);
  void save_settings_if_due(bool now);
  void show_volume();
  void save_screenshot();
  void save_replay();
  // from one thread to the other
  void wake_program();
  void wake_window();

  Video& video_;
  AudioOutput& audio_;
  Trace& trace_;

  // between the threads, under mutex_
  std::mutex mutex_;
  std::condition_variable program_wakes_;  // a key, a pause ended, or the player leaving
  std::vector<KeyStroke> keys_;  // typed in the window, not yet given to the PC
  std::atomic<bool> keys_waiting_{false};
  std::atomic<bool> paused_{false};
  Picture frame_;  // the display as last handed over
  Video::RowMarks frame_rows_;  // its rows that changed since the window took it
  bool frame_waiting_ = false;
  EmuTime frame_time_ = 0;
  std::uint64_t frame_ms_ = 0;  // the emulated millisecond of frame_
  std::atomic<bool> finished_{false};
  int status_ = 0;
  std::thread program_;
  int wake_fd_ = -1;  // an eventfd: the program's thread wakes the window's

  // the program's thread
  std::unique_ptr<Pacer> pacer_;
  EmuTime step_ = 1;  // an emulated millisecond
  bool leaving_ = false;  // PlayerLeaves thrown once; the farewell runs after it
  Clock::duration refresh_{};
  Clock::time_point next_frame_{};
  bool key_since_frame_ = false;  // the next change to the display is shown at once
  Picture shown_;  // the display as last handed over
  Picture drawn_;  // rows of the display drawn again, to compare with shown_
  Video::RowMarks changed_;
  std::uint64_t shown_generation_ = 0;
  int shown_blink_ = -1;  // the text cursor's phase in shown_; -1 before the first frame
  EmuTime next_pace_ = 0;
  std::uint64_t seen_generation_ = 0;
  EmuTime last_activity_ = 0;  // when the program last drew or sounded
  // Every call of on_time belongs to one emulated millisecond: the host asks to be called at
  // the first moment of each, which is where the headless machine types a key script's keys,
  // so a session kept as its keys and their milliseconds plays again exactly.
  std::uint64_t ms_ = 0;
  ReplayRecorder* recorder_ = nullptr;
  const Replay* playback_ = nullptr;
  std::size_t next_replay_key_ = 0;
  std::atomic<bool> playback_ends_{false};  // the viewer pressed Esc

  // the window's thread
  KeyboardMapper keyboard_;
  int display_fd_ = -1;  // the connection to the X server, for waiting on it
  Picture picture_;  // the display as the window shows it
  std::uint64_t picture_ms_ = 0;  // the emulated millisecond it shows
  Video::RowMarks picture_rows_;
  WindowSettings settings_;  // as the player has them now
  WindowSettings saved_;  // as the file holds them
  std::filesystem::path settings_path_;
  std::optional<Clock::time_point> save_at_;
  bool save_failed_ = false;  // said once on stderr
  std::optional<Clock::time_point> note_until_;
  std::filesystem::path replay_folder_;
};

}  // namespace trelloquin
