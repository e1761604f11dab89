// DisplayFollower: the stamped rows drawn again, then compared with the last look.
#include "frontend/display_follower.h"

#include <cstring>

namespace trelloquin {

bool DisplayFollower::moved(EmuTime now) const {
  // Also true before the first look. Nothing is drawn here, so it is cheap enough to call before
  // each look.
  return !looked_ || pc_display_generation() != generation_ || blink_phase(pc_video_mode(), now) != blink_;
}

bool DisplayFollower::look(EmuTime now) {
  int mode = pc_video_mode();
  int blink = blink_phase(mode, now);
  std::uint64_t generation = pc_display_generation();
  // changed_ is cleared before the early return, so a look that finds nothing new reports no
  // changed rows.
  changed_.assign(kPictureRows, 0);
  if (looked_ && generation == generation_ && blink == blink_) return false;
  // Every row is redrawn at the first look, when the blink phase turns, or when the kept width no
  // longer fits the mode: 320 for mode 0x13, else 640.
  bool every_row = !looked_ || blink != blink_ || shown_.width != (mode == 0x13 ? 320 : 640);
  for (int row = 0; row < kPictureRows;) {
    if (!every_row && pc_row_generation(row) <= generation_) {
      ++row;
      continue;
    }
    int first = row;
    while (row < kPictureRows && (every_row || pc_row_generation(row) > generation_)) ++row;
    render_display_rows(drawn_, now, first, row - 1);
    for (int r = first; r < row; ++r) changed_[static_cast<std::size_t>(r)] = 1;
  }
  looked_ = true;
  generation_ = generation;
  blink_ = blink;
  if (shown_.width != drawn_.width) {
    shown_ = drawn_;
    changed_.assign(kPictureRows, 1);
    return true;
  }
  bool any = false;
  std::size_t bytes = static_cast<std::size_t>(shown_.width) * 3;
  for (std::size_t row = 0; row < changed_.size(); ++row) {
    if (!changed_[row]) continue;
    // A redrawn row that matches the kept picture is unmarked, so only rows that really differ
    // count as changed.
    if (std::memcmp(&shown_.rgb[row * bytes], &drawn_.rgb[row * bytes], bytes) == 0) {
      changed_[row] = 0;
    } else {
      std::memcpy(&shown_.rgb[row * bytes], &drawn_.rgb[row * bytes], bytes);
      any = true;
    }
  }
  return any;
}

}  // namespace trelloquin
