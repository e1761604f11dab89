// Video: "sharp bilinear" scaling. The picture is first blown up by whole factors with
// nearest neighbours to at least the size of the 4:3 frame, then scaled down to the frame
// with linear filtering: every emulated pixel keeps the same size and hard edges, and
// only the boundary rows or columns that fall between two pixels of the window blend.
#include "frontend/sdl/video.h"

#include <algorithm>
#include <cstring>

namespace trelloquin {

namespace {

constexpr int kMaxFactor = 16;

int ceil_div(int a, int b) { return (a + b - 1) / b; }

// True when the renderer's OpenGL draws without a graphics processor (llvmpipe and kin):
// there, one CPU pass that scales the picture beats the GL pipeline's two.
bool gl_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const char* name = reinterpret_cast<const char*>(get_string(0x1F01));  // GL_RENDERER
  if (name == nullptr) return false;
  return std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr ||
         std::strstr(name, "Software") != nullptr || std::strstr(name, "swrast") != nullptr;
}

}  // namespace

SDL_Rect frame_in(int width, int height) {
  SDL_Rect frame{0, 0, width, height};
  if (width * 3 > height * 4) {
    frame.w = height * 4 / 3;
  } else {
    frame.h = width * 3 / 4;
  }
  frame.x = (width - frame.w) / 2;
  frame.y = (height - frame.h) / 2;
  return frame;
}

Video::~Video() {
  if (frame_texture_ != nullptr) SDL_DestroyTexture(frame_texture_);
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (native_ != nullptr) SDL_DestroyTexture(native_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

Video::Failure Video::open(std::string* error) {
  // A first size that fits the desktop with room for the window's frame.
  int width = kFirstWidth, height = kFirstHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    SDL_Rect fit = frame_in(usable.w * 9 / 10, usable.h * 9 / 10);
    if (fit.w < width) {
      width = std::max(fit.w, 320);
      height = width * 3 / 4;
    }
  }
  // Hidden until the renderer is settled: making an OpenGL renderer makes SDL replace the
  // window with a new one, and neither the player nor a window manager should see the first.
  window_ = SDL_CreateWindow("Trelloquin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    *error = SDL_GetError();
    return Failure::kNoWindow;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  // No vsync: the emulation must never wait for the display. Frames are presented when a
  // refresh is due, by the host's own clock.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ != nullptr && gl_in_software(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_ == nullptr) {
    // draw straight into the window's own framebuffer, not through OpenGL again
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr) {
    *error = SDL_GetError();
    return Failure::kNoRenderer;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) renderer_name_ = info.name;
  cpu_scaling_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  SDL_ShowWindow(window_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return Failure::kNone;
}

int Video::refresh_rate() const {
  SDL_DisplayMode mode;
  if (window_ != nullptr && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return 60;
}

void Video::toggle_fullscreen() {
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  dirty_ = true;
}

bool Video::ensure_textures(int width, int height, const SDL_Rect& frame) {
  if (native_ == nullptr || width != native_width_ || height != native_height_) {
    if (native_ != nullptr) SDL_DestroyTexture(native_);
    native_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (native_ == nullptr) return false;
    SDL_SetTextureScaleMode(native_, SDL_ScaleModeNearest);
    native_width_ = width;
    native_height_ = height;
  }
  if (!targets_) return true;
  int scaled_width = width * std::clamp(ceil_div(frame.w, width), 1, kMaxFactor);
  int scaled_height = height * std::clamp(ceil_div(frame.h, height), 1, kMaxFactor);
  if (scaled_ == nullptr || scaled_width != scaled_width_ || scaled_height != scaled_height_) {
    if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, scaled_width,
                                scaled_height);
    if (scaled_ == nullptr) {
      targets_ = false;  // draw with nearest neighbours alone
      return true;
    }
    SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    scaled_width_ = scaled_width;
    scaled_height_ = scaled_height;
  }
  return true;
}

void Video::present(const Picture& picture) {
  dirty_ = false;
  int out_width = 0, out_height = 0;  // in the display's pixels (high-DPI aware)
  if (SDL_GetRendererOutputSize(renderer_, &out_width, &out_height) != 0 || out_width <= 0 || out_height <= 0) return;
  SDL_Rect frame = frame_in(out_width, out_height);
  if (cpu_scaling_) {
    present_scaled_here(picture, frame);
    return;
  }
  if (!ensure_textures(picture.width, picture.height, frame)) return;

  pixels_.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const std::uint8_t* rgb = &picture.rgb[i * 3];
    pixels_[i] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
  }
  SDL_UpdateTexture(native_, nullptr, pixels_.data(), picture.width * 4);

  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (targets_ && scaled_ != nullptr) {
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, native_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, scaled_, nullptr, &frame);
  } else {
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, native_, nullptr, &frame);
  }
  SDL_RenderPresent(renderer_);
}

void Video::present_scaled_here(const Picture& picture, const SDL_Rect& frame) {
  if (frame_texture_ == nullptr || frame.w != frame_width_ || frame.h != frame_height_) {
    if (frame_texture_ != nullptr) SDL_DestroyTexture(frame_texture_);
    frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.w, frame.h);
    if (frame_texture_ == nullptr) return;
    frame_width_ = frame.w;
    frame_height_ = frame.h;
  }
  scaler_.scale(picture, frame.w, frame.h, pixels_);
  SDL_UpdateTexture(frame_texture_, nullptr, pixels_.data(), frame.w * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, frame_texture_, nullptr, &frame);
  SDL_RenderPresent(renderer_);
}

}  // namespace trelloquin
