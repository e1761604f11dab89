// WindowControls: a setting takes effect at once and is saved a moment later.
#include "frontend/sdl/window_controls.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace trelloquin {

namespace {

constexpr auto kNoteShown = std::chrono::seconds(1);
constexpr auto kSaveAfter = std::chrono::milliseconds(500);  // a setting still changing is saved once

}  // namespace

WindowControls::WindowControls(Video& video, AudioOutput& audio, const WindowSettings& settings,
                               std::filesystem::path settings_path)
    : video_(video), audio_(audio), settings_(settings), saved_(settings), settings_path_(std::move(settings_path)) {}

void WindowControls::start() {
  audio_.set_gain(settings_.mute ? 0 : volume_gain(settings_.volume));
  if (!video_.fullscreen()) {  // as opened: not a change
    video_.size(&settings_.width, &settings_.height);
    fit_window_size(settings_);
  }
  saved_ = settings_;
}

void WindowControls::key(Action action) {
  WindowSettings changed = settings_;
  switch (action) {
    case Action::kToggleFullscreen:
      video_.toggle_fullscreen();
      changed.fullscreen = video_.fullscreen();
      break;
    case Action::kToggleMute: changed.mute = !changed.mute; break;
    case Action::kVolumeDown:
    case Action::kVolumeUp: {
      int step = action == Action::kVolumeUp ? WindowSettings::kVolumeStep : -WindowSettings::kVolumeStep;
      changed.volume = std::clamp(changed.volume + step, 0, 100);
      changed.mute = false;
      break;
    }
    default: return;
  }
  change(changed);
  if (action != Action::kToggleFullscreen) show_volume();
}

void WindowControls::resized() {
  if (video_.fullscreen()) return;
  WindowSettings changed = settings_;
  video_.size(&changed.width, &changed.height);
  fit_window_size(changed);  // a window manager may make it any size; the file holds what it reads
  change(changed);
}

void WindowControls::tick(Clock::time_point now) {
  if (note_until_ && now >= *note_until_) {
    note_until_.reset();
    video_.hide_note();
  }
  save_if_due(false);
}

WindowControls::Clock::time_point WindowControls::next_due(Clock::time_point until) const {
  if (note_until_) until = std::min(until, *note_until_);
  if (save_at_) until = std::min(until, *save_at_);
  return until;
}

// The player changed a setting: it takes effect now, and is saved a moment later.
void WindowControls::change(const WindowSettings& settings) {
  if (settings == settings_) return;
  settings_ = settings;
  audio_.set_gain(settings_.mute ? 0 : volume_gain(settings_.volume));
  save_at_ = Clock::now() + kSaveAfter;
}

// A save that failed is tried again at the next change and at the end.
void WindowControls::save_if_due(bool now) {
  if (!now && (!save_at_ || Clock::now() < *save_at_)) return;
  save_at_.reset();
  if (settings_ == saved_) return;
  std::string error = "no home folder to keep them in";
  if (!settings_path_.empty() && save_settings(settings_path_, settings_, &error)) {
    saved_ = settings_;
    save_failed_ = false;
    return;
  }
  if (!save_failed_) std::fprintf(stderr, "trelloquin: cannot save the settings: %s\n", error.c_str());
  save_failed_ = true;
}

// The volume, or that the sound is off, over the picture for a second.
void WindowControls::show_volume() {
  video_.show_note(settings_.mute ? "Sound off" : "Volume " + std::to_string(settings_.volume) + "%");
  note_until_ = Clock::now() + kNoteShown;
}

}  // namespace trelloquin
