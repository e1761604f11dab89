// frame_in, enlargement and screenshot_size: the picture's geometry in every host.
#include "frontend/picture_geometry.h"

#include <algorithm>

namespace trelloquin {

Frame frame_in(int width, int height) {
  Frame frame{0, 0, width, height};
  if (width * 3 > height * 4) {
    frame.width = height * 4 / 3;
  } else {
    frame.height = width * 3 / 4;
  }
  frame.x = (width - frame.width) / 2;
  frame.y = (height - frame.height) / 2;
  return frame;
}

int enlargement(int source, int target) {
  if (source <= 0) return 1;
  return std::clamp((target + source - 1) / source, 1, kMaxEnlargement);
}

ShotSize screenshot_size(int width, int height) {
  constexpr int kAcross = 5;
  // tall pixels: 4:3 needs width * 5 * 3 == height * down * 4
  int down = height > 0 ? width * kAcross * 3 / (height * 4) : 0;
  return {width * kAcross, height * down};
}

}  // namespace trelloquin
