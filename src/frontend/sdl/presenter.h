// How a picture reaches the window's pixels: through the graphics processor's textures
// (presenter_gpu.cpp), or where there is none (a renderer that only rasterises in software,
// e.g. on a virtual display) straight into the window's own pixels on the CPU
// (presenter_cpu.cpp). Both show the picture in the largest 4:3 frame, letterboxed in black,
// every emulated pixel the same size with hard edges, the window's note over its top left
// corner; both draw again only what changed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/display_follower.h"
#include "frontend/sdl/note.h"
#include "platform/screen.h"

namespace trelloquin {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows `picture` (640x200 or 320x200). Unless `whole`, of its rows only those marked in
  // `changed` differ from the picture shown before. `note` is the text over the picture
  // (empty: none); `note_changed` when it is not the one shown before.
  virtual void present(const Picture& picture, const RowMarks& changed, bool whole, const std::string& note,
                       bool note_changed) = 0;
};

// The presenter through the graphics processor; null when there is none, and the CPU's must
// do. Says in *name what draws.
std::unique_ptr<Presenter> make_gpu_presenter(SDL_Window* window, std::string* name);
// The presenter into the window's own pixels; null, and why in *error, when the window has
// none.
std::unique_ptr<Presenter> make_cpu_presenter(SDL_Window* window, std::string* name, std::string* error);

// The largest 4:3 rectangle centred in an area of width x height.
SDL_Rect frame_rect(int width, int height);

// The note for `text` over a frame `frame_height` pixels tall, its font as large as the
// picture's, and where it goes: the frame's top left corner, in the frame's pixels.
struct PlacedNote {
  NoteImage image;
  SDL_Rect place{0, 0, 0, 0};
};
PlacedNote place_note(const std::string& text, int frame_height);

}  // namespace trelloquin
