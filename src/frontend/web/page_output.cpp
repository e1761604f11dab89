// PageOutput: frames, standard output and the speaker, handed to the page.
#include "frontend/web/page_output.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "frontend/web/page_bridge.h"

namespace trelloquin {

namespace {

// The picture rows the text display's blink touches: the cursor's cell, and every text row
// holding a blinking character.
std::pair<int, int> blinking_rows() {
  int first = pc_cursor_row(), last = pc_cursor_row();
  const std::uint8_t* cells = pc_memory(kColourTextSegment, 0);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      if ((cells[(row * 80 + column) * 2 + 1] & 0x80) == 0) continue;
      first = std::min(first, row);
      last = std::max(last, row);
      break;
    }
  }
  return {first * 8, last * 8 + 7};
}

}  // namespace

void PageOutput::reset() {
  shown_generation_ = 0;
  shown_mode_ = -1;
}

bool PageOutput::display_changed(EmuTime now) const {
  return pc_display_generation() != shown_generation_ || blink_phase(pc_video_mode(), now) != shown_blink_;
}

// Hands the page the rows that changed since the last frame: those a generation records,
// those the text display's blink touches, all of them after a change of mode.
void PageOutput::present(EmuTime now, bool shot) {
  int mode = pc_video_mode();
  int blink = blink_phase(mode, now);
  int first = kPictureRows, last = -1;
  if (mode != shown_mode_) {
    first = 0;
    last = kPictureRows - 1;
  } else {
    for (int row = 0; row < kPictureRows; ++row) {
      if (pc_row_generation(row) <= shown_generation_) continue;
      first = std::min(first, row);
      last = row;
    }
    if (blink != shown_blink_) {
      auto [from, to] = blinking_rows();
      first = std::min(first, from);
      last = std::max(last, to);
    }
  }
  render_display(picture_, now);
  rgba_.resize(static_cast<std::size_t>(picture_.width) * picture_.height * 4);
  for (int y = first; y <= last; ++y) {
    const std::uint8_t* in = &picture_.rgb[static_cast<std::size_t>(y) * picture_.width * 3];
    std::uint8_t* out = &rgba_[static_cast<std::size_t>(y) * picture_.width * 4];
    for (int x = 0; x < picture_.width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
  }
  shown_generation_ = pc_display_generation();
  shown_blink_ = blink;
  shown_mode_ = mode;
  int rows = last >= first ? last - first + 1 : 0;
  page::present(rgba_.data(), picture_.width, picture_.height, first, rows, static_cast<double>(pc_milliseconds(now)),
                shot);
}

void PageOutput::write_stdout(std::string_view bytes) {
  page::write_stdout(bytes.data(), static_cast<int>(bytes.size()));
}

void PageOutput::speaker(EmuTime now, bool on, std::uint32_t divisor, double due_ms) {
  double frequency = on && divisor > 0 ? static_cast<double>(kTimerHz) / divisor : 0;
  char line[64];
  auto ms = static_cast<unsigned long long>(pc_milliseconds(now));
  if (on) {
    std::snprintf(line, sizeof line, "%llu on %.1f", ms, frequency);
  } else {
    std::snprintf(line, sizeof line, "%llu off", ms);
  }
  page::speaker(due_ms, on, frequency, line);
}

}  // namespace trelloquin
