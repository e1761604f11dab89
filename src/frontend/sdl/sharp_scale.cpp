// SharpScaler: area averaging, first across each source row, then down; the rows scaled
// across are kept, so a change to a few source rows costs only those rows and the output
// rows they touch.
#include "frontend/sdl/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trelloquin {

namespace {

// Packs three channels, each expected in 0..255, into 0x00RRGGBB; a value above 255 would spill
// into the next channel.
std::uint32_t pack(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// (a * wa + b * wb) >> 8 for each channel of two 0x00RRGGBB pixels, the weights summing to
// 256: red and blue in one multiply, green in another, no carry between them.
std::uint32_t mix(std::uint32_t a, std::uint32_t wa, std::uint32_t b, std::uint32_t wb) {
  // A channel times its weight is at most 255 * 256 = 65280, which fits in 16 bits. With the
  // weights summing to 256, the red sum stays in bits 16-31 and the blue sum in bits 0-15, so
  // neither carries into the other before the shift and mask.
  std::uint32_t red_blue = ((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb) >> 8 & 0xFF00FFu;
  std::uint32_t green = ((a & 0x00FF00u) * wa + (b & 0x00FF00u) * wb) >> 8 & 0x00FF00u;
  return red_blue | green;
}

}  // namespace

// Output position i covers source span [i * step, (i + 1) * step), and each source pixel it
// overlaps gets a weight of its share times 256. For example, source 200 and size 720 give step
// 0.2778, and i = 3 covers [0.833, 1.111): pixel 0 gets round(153.6) = 154, pixel 1 gets
// round(102.4) = 102, summing to 256.
void SharpScaler::build(Axis& axis, int source, int size) {
  // Holds size + 1 entries, so first[i + 1] always ends position i's taps, including the last one
  // (set after the loop).
  axis.first.assign(static_cast<std::size_t>(size) + 1, 0);
  axis.taps.clear();
  double step = static_cast<double>(source) / size;
  for (int i = 0; i < size; ++i) {
    axis.first[static_cast<std::size_t>(i)] = static_cast<int>(axis.taps.size());
    double start = i * step, end = (i + 1) * step;
    int total = 0;
    for (int j = static_cast<int>(start); j < source && j < end; ++j) {
      double cover = std::min<double>(end, j + 1) - std::max<double>(start, j);
      int weight = static_cast<int>(std::lround(cover / step * 256));
      // A sliver whose weight rounds to zero adds no tap.
      if (weight <= 0) continue;
      axis.taps.emplace_back(j, weight);
      total += weight;
    }
    // When every overlap rounded to zero, the position takes the source pixel at its start in
    // full, clamped to the last pixel.
    if (axis.taps.size() == static_cast<std::size_t>(axis.first[static_cast<std::size_t>(i)])) {
      axis.taps.emplace_back(std::min(static_cast<int>(start), source - 1), 256);
    } else if (total != 256) {
      // An exact sum of 256 keeps every weighted sum at or below 255 * 256, so the >> 8 in
      // scale_across and row always yields 0..255.
      axis.taps.back().second += 256 - total;  // weights sum to exactly one
    }
  }
  axis.first[static_cast<std::size_t>(size)] = static_cast<int>(axis.taps.size());
}

// Same sizes return false and keep rows_. Otherwise it inverts the down taps: for each source row,
// the lowest and highest output rows that read it.
bool SharpScaler::configure(int source_width, int source_height, int width, int height) {
  if (source_width == source_width_ && source_height == source_height_ && width == width_ && height == height_) {
    return false;
  }
  build(across_, source_width, width);
  build(down_, source_height, height);
  // Starting at height and -1 leaves an empty range for a source row no output row reads, so
  // update then marks nothing for it.
  first_out_.assign(static_cast<std::size_t>(source_height), height);
  last_out_.assign(static_cast<std::size_t>(source_height), -1);
  for (int y = 0; y < height; ++y) {
    for (int t = down_.first[static_cast<std::size_t>(y)]; t < down_.first[static_cast<std::size_t>(y) + 1]; ++t) {
      auto source = static_cast<std::size_t>(down_.taps[static_cast<std::size_t>(t)].first);
      first_out_[source] = std::min(first_out_[source], y);
      last_out_[source] = std::max(last_out_[source], y);
    }
  }
  // Zeroed, so a source row not yet passed through update reads as black; the caller must send
  // every row after a true return.
  rows_.assign(static_cast<std::size_t>(source_height) * width, 0);
  source_width_ = source_width;
  source_height_ = source_height;
  width_ = width;
  height_ = height;
  return true;
}

// Source row y, scaled across into rows_.
void SharpScaler::scale_across(const Picture& picture, int y) {
  // Expects 3 bytes a pixel and picture.width equal to the configured source width.
  const std::uint8_t* in = &picture.rgb[static_cast<std::size_t>(y) * picture.width * 3];
  std::uint32_t* row = &rows_[static_cast<std::size_t>(y) * width_];
  for (int x = 0; x < width_; ++x) {
    int first = across_.first[static_cast<std::size_t>(x)], last = across_.first[static_cast<std::size_t>(x) + 1];
    if (last - first == 1) {  // most pixels: inside one source pixel
      const std::uint8_t* p = in + across_.taps[static_cast<std::size_t>(first)].first * 3;
      row[x] = pack(p[0], p[1], p[2]);
      continue;
    }
    int r = 0, g = 0, b = 0;
    for (int t = first; t < last; ++t) {
      const auto& [index, weight] = across_.taps[static_cast<std::size_t>(t)];
      const std::uint8_t* p = in + index * 3;
      r += p[0] * weight;
      g += p[1] * weight;
      b += p[2] * weight;
    }
    row[x] = pack(r >> 8, g >> 8, b >> 8);
  }
}

// Reads only rows_, so it shows the state after the latest update; line must hold width_ pixels.
void SharpScaler::row(int y, std::uint32_t* line) const {
  int first = down_.first[static_cast<std::size_t>(y)], last = down_.first[static_cast<std::size_t>(y) + 1];
  const auto& taps = down_.taps;
  if (last - first == 1) {  // most rows: one source row, copied
    auto source = static_cast<std::size_t>(taps[static_cast<std::size_t>(first)].first);
    std::memcpy(line, &rows_[source * width_], static_cast<std::size_t>(width_) * 4);
    return;
  }
  // In the example above, this blends source rows 0 and 1 with weights 154 and 102.
  if (last - first == 2) {  // a row across a boundary: two source rows blended
    const auto& [above, weight_above] = taps[static_cast<std::size_t>(first)];
    const auto& [below, weight_below] = taps[static_cast<std::size_t>(first) + 1];
    const std::uint32_t* a = &rows_[static_cast<std::size_t>(above) * width_];
    const std::uint32_t* b = &rows_[static_cast<std::size_t>(below) * width_];
    auto wa = static_cast<std::uint32_t>(weight_above), wb = static_cast<std::uint32_t>(weight_below);
    for (int x = 0; x < width_; ++x) line[x] = mix(a[x], wa, b[x], wb);
    return;
  }
  // Three or more taps happen only when the output is smaller than the source.
  for (int x = 0; x < width_; ++x) {
    int r = 0, g = 0, b = 0;
    for (int t = first; t < last; ++t) {
      const auto& [index, weight] = taps[static_cast<std::size_t>(t)];
      std::uint32_t p = rows_[static_cast<std::size_t>(index) * width_ + x];
      r += static_cast<int>(p >> 16 & 0xFF) * weight;
      g += static_cast<int>(p >> 8 & 0xFF) * weight;
      b += static_cast<int>(p & 0xFF) * weight;
    }
    line[x] = pack(r >> 8, g >> 8, b >> 8);
  }
}

void SharpScaler::update(const Picture& picture, const std::vector<std::uint8_t>& changed,
                         std::vector<std::uint8_t>& touched) {
  // Cleared on each call, so touched holds only this call's rows; changed needs one entry per
  // source row.
  touched.assign(static_cast<std::size_t>(height_), 0);
  for (int y = 0; y < source_height_; ++y) {
    if (!changed[static_cast<std::size_t>(y)]) continue;
    scale_across(picture, y);
    for (int o = first_out_[static_cast<std::size_t>(y)]; o <= last_out_[static_cast<std::size_t>(y)]; ++o) {
      touched[static_cast<std::size_t>(o)] = 1;
    }
  }
}

// Output rows that are not marked keep whatever out held before.
void SharpScaler::scale(const Picture& picture, const std::vector<std::uint8_t>& changed, std::uint32_t* out,
                        std::vector<std::uint8_t>& written) {
  update(picture, changed, written);
  for (int y = 0; y < height_; ++y) {
    if (written[static_cast<std::size_t>(y)]) row(y, out + static_cast<std::size_t>(y) * width_);
  }
}

}  // namespace trelloquin
