// The picture scaled to any size on the CPU, for renderers without a graphics processor:
// each window pixel is the average of the emulated pixels it covers, so pixels stay the
// same size with hard edges, and only the window pixels that straddle two of them blend.
// Only the rows that changed are scaled again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace trelloquin {

class SharpScaler {
 public:
  // Sets the picture's size and the output's; true when either changed, and every row must
  // then be scaled again.
  bool configure(int source_width, int source_height, int width, int height);
  // Takes in the source rows marked in `changed` (one mark a source row), and marks in
  // `touched` (one mark an output row) every output row that they change.
  void update(const Picture& picture, const std::vector<std::uint8_t>& changed, std::vector<std::uint8_t>& touched);
  // Output row y as it stands after the last update: `width` 0x00RRGGBB pixels into `line`.
  void row(int y, std::uint32_t* line) const;
  // Both: the changed rows into `out`, the whole output (`width` a row, rows from the top).
  void scale(const Picture& picture, const std::vector<std::uint8_t>& changed, std::uint32_t* out,
             std::vector<std::uint8_t>& written);

 private:
  struct Axis {  // for each output position: the source pixels it covers and their weights
    std::vector<int> first;  // index into taps of the position's first tap
    std::vector<std::pair<int, int>> taps;  // (source index, weight in 1/256)
  };
  static void build(Axis& axis, int source, int size);
  void scale_across(const Picture& picture, int y);

  int source_width_ = 0, source_height_ = 0, width_ = 0, height_ = 0;
  Axis across_, down_;
  std::vector<int> first_out_, last_out_;  // for each source row, the output rows it touches
  std::vector<std::uint32_t> rows_;  // the source rows scaled across, 0x00RRGGBB
};

}  // namespace trelloquin
