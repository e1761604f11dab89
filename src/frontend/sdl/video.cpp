// Video: the window, its size and fullscreen state, and the note over the picture; the
// picture itself goes through one of the two presenters (presenter.h), picked when the
// window opens.
#include "frontend/sdl/video.h"

#include <algorithm>

namespace trelloquin {

namespace {

// The most pixels drawn: a window manager may make the window any size, and the window's
// pixels grow with it. A 16K display has fewer; 512 MiB at four bytes a pixel.
constexpr long long kMostPixelsDrawn = 16384LL * 8192;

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
  SDL_Rect fit = frame_rect(usable.w * 9 / 10, usable.h * 9 / 10);
  if (fit.w < *width) {
    *width = std::max(fit.w, WindowSettings::kMinWidth);
    *height = *width * 3 / 4;
  }
}

}  // namespace

Video::~Video() {
  presenter_.reset();  // the renderer before its window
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
  presenter_ = make_gpu_presenter(window_, &renderer_name_);
  if (presenter_ == nullptr) presenter_ = make_cpu_presenter(window_, &renderer_name_, error);
  if (presenter_ == nullptr) return Failure::kNoRenderer;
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

void Video::present(const Picture& picture, const RowMarks& changed) {
  bool whole = dirty_, note = note_changed_;
  dirty_ = note_changed_ = false;  // drawn now, or at the next picture when there is none
  if (picture.width <= 0 || picture.height <= 0 || beyond_bounds()) return;
  presenter_->present(picture, changed, whole, note_text_, note);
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

}  // namespace trelloquin
