// The window and its picture: the emulated display shown at 4:3 with tall pixels, sharp
// at any size, letterboxed in black, windowed or fullscreen.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "frontend/sdl/sharp_scale.h"
#include "platform/screen.h"

namespace trelloquin {

class Video {
 public:
  static constexpr int kFirstWidth = 960;  // the first window size, when the desktop has room
  static constexpr int kFirstHeight = 720;

  Video() = default;
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
  ~Video();

  enum class Failure { kNone, kNoWindow, kNoRenderer };
  // Opens the window; on failure says why in *error. Where the graphics library only
  // rasterises in software (no graphics processor, e.g. a virtual display), SDL's own
  // software renderer is used instead, with the picture scaled on the CPU.
  Failure open(std::string* error);
  // Shows a picture of the display (640x200 or 320x200), stretched to 4:3.
  void present(const Picture& picture);
  // The window must be drawn again (it was exposed, resized, or toggled).
  void mark_dirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  void toggle_fullscreen();
  // The display's refresh rate in Hz (60 when it does not say).
  int refresh_rate() const;
  SDL_Window* window() const { return window_; }
  const char* renderer_name() const { return renderer_name_.c_str(); }

 private:
  bool ensure_textures(int width, int height, const SDL_Rect& frame);
  void present_scaled_here(const Picture& picture, const SDL_Rect& frame);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* native_ = nullptr;  // the picture at its own size
  SDL_Texture* scaled_ = nullptr;  // the picture blown up by whole factors
  int native_width_ = 0, native_height_ = 0;
  int scaled_width_ = 0, scaled_height_ = 0;
  bool targets_ = false;  // the renderer can draw into textures
  bool cpu_scaling_ = false;  // no graphics processor: scale on the CPU, copy one to one
  SDL_Texture* frame_texture_ = nullptr;  // the scaled picture, CPU scaling only
  int frame_width_ = 0, frame_height_ = 0;
  SharpScaler scaler_;
  bool dirty_ = true;
  std::string renderer_name_;
  std::vector<std::uint32_t> pixels_;
};

// The largest 4:3 rectangle centred in an area of width x height.
SDL_Rect frame_in(int width, int height);

}  // namespace trelloquin
