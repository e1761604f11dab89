// The window's own keys and what they change: fullscreen, the volume and mute with their
// note over the picture, the window's size; the settings a player expects the window to
// remember, saved a moment after they last changed. The window's thread alone.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "frontend/sdl/audio.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/video.h"
#include "frontend/settings.h"

namespace trelloquin {

class WindowControls {
 public:
  using Clock = std::chrono::steady_clock;

  // `settings` as read at start; they are saved to `settings_path` (none when empty) when
  // the player changes one.
  WindowControls(Video& video, AudioOutput& audio, const WindowSettings& settings, std::filesystem::path settings_path);

  // Once the window and the sound are open: the volume as set, the window's size as opened.
  void start();
  // Fullscreen, mute and the volume keys; the others are not the controls'.
  void key(Action action);
  // The window's size changed (by the player, or by the window system).
  void resized();
  const WindowSettings& settings() const { return settings_; }

  // Hides the note and saves the settings when their time has come.
  void tick(Clock::time_point now);
  // The next moment tick has something to do, when before `until`.
  Clock::time_point next_due(Clock::time_point until) const;
  // Saves the settings now when they differ from the file's (the session ends).
  void save_now() { save_if_due(true); }

 private:
  void change(const WindowSettings& settings);
  void save_if_due(bool now);
  void show_volume();

  Video& video_;
  AudioOutput& audio_;
  WindowSettings settings_;  // as the player has them now
  WindowSettings saved_;  // as the file holds them
  std::filesystem::path settings_path_;
  std::optional<Clock::time_point> save_at_;
  bool save_failed_ = false;  // said once on stderr
  std::optional<Clock::time_point> note_until_;
};

}  // namespace trelloquin
