// The window and its picture: the emulated display shown at 4:3 with tall pixels, sharp
// at any size, letterboxed in black, windowed or fullscreen, with the window's own note
// over it. Only the picture rows that changed are drawn again.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/sdl/presenter.h"
#include "frontend/settings.h"
#include "platform/screen.h"

namespace trelloquin {

class Video {
 public:
  static constexpr int kFirstWidth = 960;  // the first window size, when the desktop has room
  static constexpr int kFirstHeight = 720;
  using RowMarks = trelloquin::RowMarks;

  Video() = default;
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
  ~Video();

  enum class Failure { kNone, kNoWindow, kNoRenderer };
  // Opens the window at the size and in the fullscreen state that `settings` remember (the
  // first size when they hold none; never larger than the desktop); on failure says why in
  // *error. Where the graphics library only rasterises in software (no graphics processor,
  // e.g. a virtual display), the picture is scaled on the CPU straight into the window's
  // own pixels instead.
  Failure open(const WindowSettings& settings, std::string* error);
  // Shows a picture of the display (640x200 or 320x200), stretched to 4:3. Of its rows only
  // those marked in `changed` differ from the picture shown before (when the picture's size
  // is the same and the window need not be drawn again). A window made larger than any
  // display (over 16384 pixels a side, or 128 million in all) shows nothing and is asked
  // back to the desktop's size.
  void present(const Picture& picture, const RowMarks& changed);
  // The note drawn over the picture from the next present on, until hide_note.
  void show_note(const std::string& text);
  void hide_note();
  // The window must be drawn again (it was exposed, resized, or toggled).
  void mark_dirty() { dirty_ = true; }
  // Something other than the picture changed (the window, the note): present again.
  bool needs_present() const { return dirty_ || note_changed_; }
  void toggle_fullscreen();
  bool fullscreen() const;
  // The window's size in screen coordinates.
  void size(int* width, int* height) const { SDL_GetWindowSize(window_, width, height); }
  // The display's refresh rate in Hz (60 when it does not say).
  int refresh_rate() const;
  SDL_Window* window() const { return window_; }
  const char* renderer_name() const { return renderer_name_.c_str(); }

 private:
  bool beyond_bounds();

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  bool dirty_ = true;
  bool asked_back_ = false;  // to a size it draws, while it is larger
  std::string renderer_name_;
  std::string note_text_;  // over the picture; empty for none
  bool note_changed_ = false;
};

}  // namespace trelloquin
