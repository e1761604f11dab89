// What both presenters share: the frame and the note's place.
#include "frontend/sdl/presenter.h"

#include <algorithm>

#include "frontend/picture_geometry.h"

namespace trelloquin {

SDL_Rect frame_rect(int width, int height) {
  Frame frame = frame_in(width, height);
  return SDL_Rect{frame.x, frame.y, frame.width, frame.height};
}

PlacedNote place_note(const std::string& text, int frame_height) {
  PlacedNote note;
  if (text.empty()) return note;
  int scale = std::max(1, frame_height / kPictureRows);
  note.image = draw_note(text, scale);
  note.place = SDL_Rect{4 * scale, 4 * scale, note.image.width, note.image.height};
  return note;
}

}  // namespace trelloquin
