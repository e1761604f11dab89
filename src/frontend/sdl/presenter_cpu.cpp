// The CPU's presenter: SharpScaler scales the picture row by row straight into the window's
// own pixels, and only the rows that changed go to the display.
#include <algorithm>
#include <vector>

#include "frontend/sdl/presenter.h"
#include "frontend/sdl/sharp_scale.h"

namespace trelloquin {

namespace {

bool same_rect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

class CpuPresenter final : public Presenter {
 public:
  explicit CpuPresenter(SDL_Window* window) : window_(window) {}

  void present(const Picture& picture, const RowMarks& changed, bool whole, const std::string& note,
               bool note_changed) override;

 private:
  void put_row(SDL_Surface* surface, int y);

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;  // the window's pixels, as last drawn
  int surface_width_ = 0, surface_height_ = 0;
  SDL_Rect frame_{};  // the 4:3 frame in the window
  SharpScaler scaler_;
  RowMarks all_rows_, written_;
  std::vector<std::uint32_t> line_;
  PlacedNote note_;
};

void CpuPresenter::present(const Picture& picture, const RowMarks& changed, bool whole, const std::string& note,
                           bool note_changed) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (surface == nullptr) return;
  whole = whole || surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_;
  SDL_Rect frame = frame_rect(surface->w, surface->h);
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
    SDL_Rect old_note = note_.place;
    note_ = place_note(note, frame.h);
    for (const SDL_Rect& r : {old_note, note_.place}) {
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
void CpuPresenter::put_row(SDL_Surface* surface, int y) {
  auto* target = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(frame_.y + y) * surface->pitch +
                 static_cast<std::size_t>(frame_.x) * surface->format->BytesPerPixel;
  bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888;
  line_.resize(static_cast<std::size_t>(frame_.w));
  std::uint32_t* line = direct ? reinterpret_cast<std::uint32_t*>(target) : line_.data();
  scaler_.row(y, line);
  const SDL_Rect& place = note_.place;
  if (y >= place.y && y < place.y + place.h && place.w > 0) {
    int width = std::min(place.w, frame_.w - place.x);
    if (width > 0) blend_note(note_.image, y - place.y, 0, width, line + place.x);
  }
  if (!direct) {
    SDL_ConvertPixels(frame_.w, 1, SDL_PIXELFORMAT_RGB888, line, frame_.w * 4, surface->format->format, target,
                      surface->pitch);
  }
}

}  // namespace

std::unique_ptr<Presenter> make_cpu_presenter(SDL_Window* window, std::string* name, std::string* error) {
  // the window's own pixels, straight to the display, not through OpenGL again
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(window) == nullptr) {
    *error = SDL_GetError();
    return nullptr;
  }
  *name = "window pixels";
  return std::make_unique<CpuPresenter>(window);
}

}  // namespace trelloquin
