// The window and its picture: the emulated display shown at 4:3 with tall pixels, sharp
// at any size, letterboxed in black, windowed or fullscreen, with the window's own note
// over it. Only the picture rows that changed are drawn again.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/sdl/note.h"
#include "frontend/sdl/sharp_scale.h"
#include "frontend/settings.h"
#include "platform/screen.h"

namespace trelloquin {

class Video {
 public:
  static constexpr int kFirstWidth = 960;  // the first window size, when the desktop has room
  static constexpr int kFirstHeight = 720;
  using RowMarks = std::vector<std::uint8_t>;  // one a picture row: 1 for a row that changed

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
  void present_here(const Picture& picture, const RowMarks& changed, bool whole, bool note_changed);
  void present_rendered(const Picture& picture, const RowMarks& changed, bool whole, bool note_changed);
  bool ensure_textures(int width, int height, const SDL_Rect& frame, bool* whole);
  SDL_Rect note_place(const SDL_Rect& frame) const;
  void put_row(SDL_Surface* surface, int y);

  SDL_Window* window_ = nullptr;
  bool dirty_ = true;
  bool asked_back_ = false;  // to a size it draws, while it is larger
  std::string renderer_name_;
  // the picture as a note shows over it
  std::string note_text_;
  NoteImage note_;
  SDL_Rect note_rect_{};  // where the note is, in the frame's pixels
  bool note_changed_ = false;

  // with a graphics processor: the renderer scales
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* native_ = nullptr;  // the picture at its own size
  SDL_Texture* scaled_ = nullptr;  // the picture blown up by whole factors
  SDL_Texture* note_texture_ = nullptr;
  int native_width_ = 0, native_height_ = 0;
  int scaled_width_ = 0, scaled_height_ = 0;
  bool targets_ = false;  // the renderer can draw into textures
  std::vector<std::uint32_t> native_pixels_;

  // without one: scaled here into the window's own pixels
  SDL_Surface* surface_ = nullptr;  // the window's pixels, as last drawn
  int surface_width_ = 0, surface_height_ = 0;
  SDL_Rect frame_{};  // the 4:3 frame in the window
  SharpScaler scaler_;
  RowMarks all_rows_, written_;
  std::vector<std::uint32_t> line_;
};

// The largest 4:3 rectangle centred in an area of width x height.
SDL_Rect frame_in(int width, int height);

}  // namespace trelloquin
