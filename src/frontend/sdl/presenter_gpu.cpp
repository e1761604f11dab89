// The graphics processor's presenter, "sharp bilinear": the picture is first blown up by
// whole factors with nearest neighbours to at least the size of the 4:3 frame, then scaled
// down to the frame with linear filtering: every emulated pixel keeps the same size and hard
// edges, and only the boundary rows or columns that fall between two pixels of the window
// blend.
#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/picture_geometry.h"
#include "frontend/sdl/presenter.h"

namespace trelloquin {

namespace {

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

class GpuPresenter final : public Presenter {
 public:
  explicit GpuPresenter(SDL_Renderer* renderer)
      : renderer_(renderer), targets_(SDL_RenderTargetSupported(renderer) == SDL_TRUE) {}
  ~GpuPresenter() override;
  GpuPresenter(const GpuPresenter&) = delete;
  GpuPresenter& operator=(const GpuPresenter&) = delete;

  void present(const Picture& picture, const RowMarks& changed, bool whole, const std::string& note,
               bool note_changed) override;

 private:
  bool ensure_textures(int width, int height, const SDL_Rect& frame, bool* whole);
  void update_note(const std::string& note, const SDL_Rect& frame);

  SDL_Renderer* renderer_;
  bool targets_;  // the renderer can draw into textures
  SDL_Texture* native_ = nullptr;  // the picture at its own size
  SDL_Texture* scaled_ = nullptr;  // the picture blown up by whole factors
  SDL_Texture* note_texture_ = nullptr;
  int native_width_ = 0, native_height_ = 0;
  int scaled_width_ = 0, scaled_height_ = 0;
  std::vector<std::uint32_t> native_pixels_;
  PlacedNote note_;
};

GpuPresenter::~GpuPresenter() {
  if (note_texture_ != nullptr) SDL_DestroyTexture(note_texture_);
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (native_ != nullptr) SDL_DestroyTexture(native_);
  SDL_DestroyRenderer(renderer_);
}

bool GpuPresenter::ensure_textures(int width, int height, const SDL_Rect& frame, bool* whole) {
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
  int scaled_width = width * enlargement(width, frame.w);
  int scaled_height = height * enlargement(height, frame.h);
  if (scaled_ == nullptr || scaled_width != scaled_width_ || scaled_height != scaled_height_) {
    if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
    scaled_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, scaled_width, scaled_height);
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

void GpuPresenter::update_note(const std::string& note, const SDL_Rect& frame) {
  if (note_texture_ != nullptr) SDL_DestroyTexture(note_texture_);
  note_texture_ = nullptr;
  note_ = place_note(note, frame.h);
  const NoteImage& image = note_.image;
  if (image.width <= 0) return;
  note_texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
  if (note_texture_ == nullptr) return;
  SDL_UpdateTexture(note_texture_, nullptr, image.argb.data(), image.width * 4);
  SDL_SetTextureBlendMode(note_texture_, SDL_BLENDMODE_BLEND);
}

void GpuPresenter::present(const Picture& picture, const RowMarks& changed, bool whole, const std::string& note,
                           bool note_changed) {
  int out_width = 0, out_height = 0;  // in the display's pixels (high-DPI aware)
  if (SDL_GetRendererOutputSize(renderer_, &out_width, &out_height) != 0 || out_width <= 0 || out_height <= 0) return;
  SDL_Rect frame = frame_rect(out_width, out_height);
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
    for (std::size_t i = static_cast<std::size_t>(first) * picture.width;
         i < static_cast<std::size_t>(last + 1) * picture.width; ++i) {
      const std::uint8_t* rgb = &picture.rgb[i * 3];
      native_pixels_[i] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
    SDL_Rect rows{0, first, picture.width, last - first + 1};
    SDL_UpdateTexture(native_, &rows, &native_pixels_[static_cast<std::size_t>(first) * picture.width],
                      picture.width * 4);
  }
  if (note_changed || whole) update_note(note, frame);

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
    const SDL_Rect& place = note_.place;
    SDL_Rect at{frame.x + place.x, frame.y + place.y, place.w, place.h};
    SDL_RenderCopy(renderer_, note_texture_, nullptr, &at);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace

std::unique_ptr<Presenter> make_gpu_presenter(SDL_Window* window, std::string* name) {
  // No vsync: a frame goes to the display as soon as the program has drawn it.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) return nullptr;
  if (gl_in_software(renderer)) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) *name = info.name;
  return std::make_unique<GpuPresenter>(renderer);
}

}  // namespace trelloquin
