// draw_note and blend_note: the font's bits scaled up by whole factors.
#include "frontend/sdl/note.h"

#include <algorithm>

#include "platform/font.h"

namespace trelloquin {

namespace {

constexpr std::uint32_t kInk = 0xFFFFFFFFu;  // opaque white
constexpr std::uint32_t kBox = 0xB0000000u;  // black, about two thirds opaque
constexpr int kMargin = 4;  // font pixels of box around the text

}  // namespace

NoteImage draw_note(std::string_view text, int scale) {
  scale = std::max(scale, 1);
  NoteImage note;
  // Each character takes 8 font pixels, plus the margin on both sides, all times scale: "Volume 5"
  // at scale 2 gives (64 + 8) * 2 = 144 by (8 + 8) * 2 = 32 pixels.
  note.width = (static_cast<int>(text.size()) * 8 + 2 * kMargin) * scale;
  note.height = (8 + 2 * kMargin) * scale;
  note.argb.assign(static_cast<std::size_t>(note.width) * note.height, kBox);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the low seven bits pick the glyph, so every byte maps into the first 128 glyphs.
    const std::uint8_t* glyph = kRomFont[static_cast<unsigned char>(text[i]) & 0x7F];
    for (int y = 0; y < 8 * scale; ++y) {
      // y / scale repeats each font row scale times; the bit 0x80 >> (x / scale) does the same
      // across, leftmost pixel in the top bit.
      std::uint8_t bits = glyph[y / scale];
      std::uint32_t* row = &note.argb[static_cast<std::size_t>((kMargin * scale + y)) * note.width];
      for (int x = 0; x < 8 * scale; ++x) {
        if (bits & (0x80 >> (x / scale))) row[(kMargin + 8 * static_cast<int>(i)) * scale + x] = kInk;
      }
    }
  }
  return note;
}

void blend_note(const NoteImage& note, int row, int column, int count, std::uint32_t* pixels) {
  // The caller keeps row below the note's height and column + count within its width.
  const std::uint32_t* in = &note.argb[static_cast<std::size_t>(row) * note.width + column];
  for (int i = 0; i < count; ++i) {
    // Box over white: a = 176, keep = 79, each channel (0 * 176 + 255 * 79) / 255 = 79.
    std::uint32_t a = in[i] >> 24, keep = 255 - a, under = pixels[i];
    std::uint32_t out = 0;
    // Shifts 0, 8 and 16 mix blue, green and red; the top byte stays 0, as the window's pixels
    // need.
    for (int shift = 0; shift <= 16; shift += 8) {
      std::uint32_t mixed = ((in[i] >> shift & 0xFF) * a + (under >> shift & 0xFF) * keep) / 255;
      out |= mixed << shift;
    }
    pixels[i] = out;
  }
}

}  // namespace trelloquin
