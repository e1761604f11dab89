// The emulated display followed look by look, for the hosts that show or keep its pictures
// (the window, the video maker). At each look, only the rows the PC stamped as changed
// since the last are drawn again (every row when the blink turned or the picture's width
// changed), and of those only the rows that look different are marked as changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc.h"
#include "platform/screen.h"

namespace trelloquin {

using RowMarks = std::vector<std::uint8_t>;  // one a picture row: 1 for a row that changed

class DisplayFollower {
 public:
  // True when the display at `now` may differ from the last look (the PC drew, or the blink
  // turned): cheap, draws nothing.
  bool moved(EmuTime now) const;
  // Looks at the display at `now`; true when it differs from the last look, with the rows
  // that changed marked (every row at the first look).
  bool look(EmuTime now);
  const Picture& picture() const { return shown_; }
  const RowMarks& changed() const { return changed_; }

 private:
  bool looked_ = false;
  std::uint64_t generation_ = 0;
  int blink_ = 0;
  Picture shown_;  // the display as last looked at
  Picture drawn_;  // rows of the display drawn again, to compare with shown_
  RowMarks changed_;
};

}  // namespace trelloquin
