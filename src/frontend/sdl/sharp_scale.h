// The picture scaled to any size on the CPU, for renderers without a graphics processor:
// each window pixel is the average of the emulated pixels it covers, so pixels stay the
// same size with hard edges, and only the window pixels that straddle two of them blend.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace trelloquin {

class SharpScaler {
 public:
  // Scales `picture` to width x height, as 0x00RRGGBB pixels, rows from the top.
  void scale(const Picture& picture, int width, int height, std::vector<std::uint32_t>& out);

 private:
  struct Axis {  // for each output position: the source pixels it covers and their weights
    std::vector<int> first;  // index into taps of the position's first tap
    std::vector<std::pair<int, int>> taps;  // (source index, weight in 1/256)
  };
  static void build(Axis& axis, int source, int size);

  int source_width_ = 0, source_height_ = 0, width_ = 0, height_ = 0;
  Axis across_, down_;
  std::vector<std::uint8_t> rows_;  // the source rows scaled across, RGB
};

}  // namespace trelloquin
