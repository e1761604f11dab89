// Video: "sharp bilinear" scaling. With a graphics processor, the picture is first blown
// up by whole factors with nearest neighbours to at least the size of the 4:3 frame, then
// scaled down to the frame with linear filtering: every emulated pixel keeps the same size
// and hard edges, and only the boundary rows or columns that fall between two pixels of the
// window blend. Without one, SharpScaler does the same on the CPU, row by row, into the
// window's own pixels, and only the rows that changed go to the display.
#include "frontend/sdl/video.h"

#include <algorithm>
#include <cstring>

namespace trelloquin {

namespace {

constexpr int kMaxFactor = 16;
// The most pixels drawn: a window manager may make the window any size, and the window's
// pixels grow with it. A 16K display has fewer; 512 MiB at four bytes a pixel.
constexpr long long kMostPixelsDrawn = 16384LL * 8192;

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

// The window's first size: what the settings remember, else 960x720; within the desktop.
void first_size(const WindowSettings& settings, int* width, int* height) {
  *width = settings.width > 0 ? settings.width : Video::kFirstWidth;
  *height = settings.height > 0 ? settings.height : Video::kFirstHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  if (settings.width > 0 && settings.height > 0) {
    *width = std::clamp(*width, WindowSettings::kMinWidth, std::max(usable.w, WindowSettings::kMinWidth));
    *height = std::clamp(*height, WindowSettings::kMinHeight, std::max(usable.h, WindowSettings::kMinHeight));
    return;
  }
  // with room for the window's frame
  SDL_Rect fit = frame_in(usable.w * 9 / 10, usable.h * 9 / 10);
  if (fit.w < *width) {
    *width = std::max(fit.w, WindowSettings::kMinWidth);
    *height = *width * 3 / 4;
  }
}

bool same_rect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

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
  if (note_texture_ != nullptr) SDL_DestroyTexture(note_texture_);
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (native_ != nullptr) SDL_DestroyTexture(native_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

Video::Failure Video::open(const WindowSettings& settings, std::string* error) {
  int width = 0, height = 0;
  first_size(settings, &width, &height);
  // Hidden until the renderer is settled: making an OpenGL renderer makes SDL replace the
  // window with a new one, and neither the player nor a window manager should see the first.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Trelloquin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) {
    *error = SDL_GetError();
    return Failure::kNoWindow;
  }
  SDL_SetWindowMinimumSize(window_, WindowSettings::kMinWidth, WindowSettings::kMinHeight);
  if (settings.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  // No vsync: a frame goes to the display as soon as the program has drawn it.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ != nullptr && gl_in_software(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_ != nullptr) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) renderer_name_ = info.name;
    targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  } else {
    // the window's own pixels, straight to the display, not through OpenGL again
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window_) == nullptr) {
      *error = SDL_GetError();
      return Failure::kNoRenderer;
    }
    renderer_name_ = "window pixels";
  }
  SDL_ShowWindow(window_);
  dirty_ = true;
  return Failure::kNone;
}

int Video::refresh_rate() const {
  SDL_DisplayMode mode;
  if (window_ != nullptr && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return 60;
}

bool Video::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Video::toggle_fullscreen() {
  bool full = fullscreen();
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  dirty_ = true;
}

void Video::show_note(const std::string& text) {
  if (text == note_text_) return;
  note_text_ = text;
  note_changed_ = true;
}

void Video::hide_note() { show_note(""); }

// Where the note goes: the frame's top left corner, its font as large as the picture's.
SDL_Rect Video::note_place(const SDL_Rect& frame) const {
  if (note_text_.empty()) return SDL_Rect{0, 0, 0, 0};
  int scale = std::max(1, frame.h / kPictureRows);
  return SDL_Rect{4 * scale, 4 * scale, note_.width, note_.height};
}

void Video::present(const Picture& picture, const RowMarks& changed) {
  bool whole = dirty_, note = note_changed_;
  dirty_ = note_changed_ = false;  // drawn now, or at the next picture when there is none
  if (picture.width <= 0 || picture.height <= 0 || beyond_bounds()) return;
  if (renderer_ != nullptr) {
    present_rendered(picture, changed, whole, note);
  } else {
    present_here(picture, changed, whole, note);
  }
}

// True when the window has more pixels than are ever drawn: it is asked back to the size of
// the desktop (once; a window manager may insist), and shows nothing until it fits again
// (its resize draws it whole).
bool Video::beyond_bounds() {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  if (width <= WindowSettings::kMaxSide && height <= WindowSettings::kMaxSide &&
      static_cast<long long>(width) * height <= kMostPixelsDrawn) {
    asked_back_ = false;
    return false;
  }
  SDL_Rect usable;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (!asked_back_ && !fullscreen() && SDL_GetDisplayUsableBounds(std::max(display, 0), &usable) == 0) {
    SDL_SetWindowSize(window_, std::clamp(usable.w, WindowSettings::kMinWidth, WindowSettings::kMaxSide),
                      std::clamp(usable.h, WindowSettings::kMinHeight, WindowSettings::kMaxSide));
  }
  asked_back_ = true;
  return true;
}

// ---- without a graphics processor: the window's own pixels ------------------------

void Video::present_here(const Picture& picture, const RowMarks& changed, bool whole, bool note_changed) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (surface == nullptr) return;
  whole = whole || surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_;
  SDL_Rect frame = frame_in(surface->w, surface->h);
  if (frame.w <= 0 || frame.h <= 0) return;
  if (scaler_.configure(picture.width, picture.height, frame.w, frame.h) || !same_rect(frame, frame_)) whole = true;
  surface_ = surface;
  surface_width_ = surface->w;
  surface_height_ = surface->h;
  frame_ = frame;
  if (whole) all_rows_.assign(static_cast<std::size_t>(picture.height), 1);
  scaler_.update(picture, whole ? all_rows_ : changed, written_);

  if (note_changed || whole) {
    // the rows under the old note and the new one are drawn again
    SDL_Rect old_note = note_rect_;
    int scale = std::max(1, frame.h / kPictureRows);
    note_ = note_text_.empty() ? NoteImage{} : draw_note(note_text_, scale);
    note_rect_ = note_place(frame);
    for (const SDL_Rect& r : {old_note, note_rect_}) {
      for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, frame.h); ++y) written_[static_cast<std::size_t>(y)] = 1;
    }
  }

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  std::vector<SDL_Rect> runs;
  for (int y = 0; y < frame.h;) {
    if (!written_[static_cast<std::size_t>(y)]) {
      ++y;
      continue;
    }
    int first = y;
    while (y < frame.h && written_[static_cast<std::size_t>(y)]) put_row(surface, y++);
    runs.push_back(SDL_Rect{frame.x, frame.y + first, frame.w, y - first});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!runs.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, runs.data(), static_cast<int>(runs.size()));
  }
}

// Frame row y into the window's pixels, with the note over it: scaled straight into them
// when they are 0x00RRGGBB, else through a line converted to their format.
void Video::put_row(SDL_Surface* surface, int y) {
  auto* target = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(frame_.y + y) * surface->pitch +
                 static_cast<std::size_t>(frame_.x) * surface->format->BytesPerPixel;
  bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888;
  line_.resize(static_cast<std::size_t>(frame_.w));
  std::uint32_t* line = direct ? reinterpret_cast<std::uint32_t*>(target) : line_.data();
  scaler_.row(y, line);
  if (y >= note_rect_.y && y < note_rect_.y + note_rect_.h && note_rect_.w > 0) {
    int width = std::min(note_rect_.w, frame_.w - note_rect_.x);
    if (width > 0) blend_note(note_, y - note_rect_.y, 0, width, line + note_rect_.x);
  }
  if (!direct) {
    SDL_ConvertPixels(frame_.w, 1, SDL_PIXELFORMAT_RGB888, line, frame_.w * 4, surface->format->format, target,
                      surface->pitch);
  }
}

// ---- with a graphics processor: textures -----------------------------------------

bool Video::ensure_textures(int width, int height, const SDL_Rect& frame, bool* whole) {
  if (native_ == nullptr || width != native_width_ || height != native_height_) {
    if (native_ != nullptr) SDL_DestroyTexture(native_);
    native_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (native_ == nullptr) return false;
    SDL_SetTextureScaleMode(native_, SDL_ScaleModeNearest);
    native_width_ = width;
    native_height_ = height;
    *whole = true;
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

void Video::present_rendered(const Picture& picture, const RowMarks& changed, bool whole, bool note_changed) {
  int out_width = 0, out_height = 0;  // in the display's pixels (high-DPI aware)
  if (SDL_GetRendererOutputSize(renderer_, &out_width, &out_height) != 0 || out_width <= 0 || out_height <= 0) return;
  SDL_Rect frame = frame_in(out_width, out_height);
  if (!ensure_textures(picture.width, picture.height, frame, &whole)) return;

  // the rows that changed, from the first to the last, into the picture's texture
  int first = whole ? 0 : picture.height, last = whole ? picture.height - 1 : -1;
  for (int y = 0; y < picture.height && !whole; ++y) {
    if (changed[static_cast<std::size_t>(y)]) {
      first = std::min(first, y);
      last = y;
    }
  }
  if (first <= last) {
    native_pixels_.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = static_cast<std::size_t>(first) * picture.width; i < static_cast<std::size_t>(last + 1) * picture.width; ++i) {
      const std::uint8_t* rgb = &picture.rgb[i * 3];
      native_pixels_[i] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
    SDL_Rect rows{0, first, picture.width, last - first + 1};
    SDL_UpdateTexture(native_, &rows, &native_pixels_[static_cast<std::size_t>(first) * picture.width], picture.width * 4);
  }
  if (note_changed || whole) {
    if (note_texture_ != nullptr) SDL_DestroyTexture(note_texture_);
    note_texture_ = nullptr;
    note_ = note_text_.empty() ? NoteImage{} : draw_note(note_text_, std::max(1, frame.h / kPictureRows));
    note_rect_ = note_place(frame);
    if (note_.width > 0) {
      note_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, note_.width, note_.height);
      if (note_texture_ != nullptr) {
        SDL_UpdateTexture(note_texture_, nullptr, note_.argb.data(), note_.width * 4);
        SDL_SetTextureBlendMode(note_texture_, SDL_BLENDMODE_BLEND);
      }
    }
  }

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
  if (note_texture_ != nullptr) {
    SDL_Rect at{frame.x + note_rect_.x, frame.y + note_rect_.y, note_rect_.w, note_rect_.h};
    SDL_RenderCopy(renderer_, note_texture_, nullptr, &at);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace trelloquin
