// What both of the page's hosts hand the page: frames for the canvas (only the rows that
// changed since the last), standard output, and the speaker's changes with the line the
// headless machine logs for each.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "platform/screen.h"

namespace trelloquin {

class PageOutput {
 public:
  // A new run: the next frame sends the whole picture.
  void reset();
  // The display differs from the frame last sent (a change, or the text display's blink).
  bool display_changed(EmuTime now) const;
  // Sends the display as it is at `now`; `shot` asks the page to keep a copy (the test mode).
  void present(EmuTime now, bool shot);
  void write_stdout(std::string_view bytes);
  // The speaker changed at `now`, due at `due_ms` on the page's clock (negative: not sounded).
  void speaker(EmuTime now, bool on, std::uint32_t divisor, double due_ms);

 private:
  std::uint64_t shown_generation_ = 0;
  int shown_blink_ = -1;
  int shown_mode_ = -1;
  Picture picture_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace trelloquin
