// SharpScaler: area averaging, first across each source row, then down.
#include "frontend/sdl/sharp_scale.h"

#include <algorithm>
#include <cmath>

namespace trelloquin {

void SharpScaler::build(Axis& axis, int source, int size) {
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
      if (weight <= 0) continue;
      axis.taps.emplace_back(j, weight);
      total += weight;
    }
    if (axis.taps.size() == static_cast<std::size_t>(axis.first[static_cast<std::size_t>(i)])) {
      axis.taps.emplace_back(std::min(static_cast<int>(start), source - 1), 256);
    } else if (total != 256) {
      axis.taps.back().second += 256 - total;  // weights sum to exactly one
    }
  }
  axis.first[static_cast<std::size_t>(size)] = static_cast<int>(axis.taps.size());
}

void SharpScaler::scale(const Picture& picture, int width, int height, std::vector<std::uint32_t>& out) {
  if (picture.width != source_width_ || width != width_) build(across_, picture.width, width);
  if (picture.height != source_height_ || height != height_) build(down_, picture.height, height);
  source_width_ = picture.width;
  source_height_ = picture.height;
  width_ = width;
  height_ = height;

  rows_.resize(static_cast<std::size_t>(picture.height) * width * 3);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* in = &picture.rgb[static_cast<std::size_t>(y) * picture.width * 3];
    std::uint8_t* row = &rows_[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      int r = 0, g = 0, b = 0;
      for (int t = across_.first[static_cast<std::size_t>(x)]; t < across_.first[static_cast<std::size_t>(x) + 1]; ++t) {
        const auto& [index, weight] = across_.taps[static_cast<std::size_t>(t)];
        const std::uint8_t* p = in + index * 3;
        r += p[0] * weight;
        g += p[1] * weight;
        b += p[2] * weight;
      }
      row[x * 3 + 0] = static_cast<std::uint8_t>(r >> 8);
      row[x * 3 + 1] = static_cast<std::uint8_t>(g >> 8);
      row[x * 3 + 2] = static_cast<std::uint8_t>(b >> 8);
    }
  }

  out.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* line = &out[static_cast<std::size_t>(y) * width];
    int first = down_.first[static_cast<std::size_t>(y)], last = down_.first[static_cast<std::size_t>(y) + 1];
    if (last - first == 1) {  // most rows: one source row, copied
      const std::uint8_t* row = &rows_[static_cast<std::size_t>(down_.taps[static_cast<std::size_t>(first)].first) * width * 3];
      for (int x = 0; x < width; ++x) {
        line[x] = (std::uint32_t{row[x * 3]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2];
      }
      continue;
    }
    for (int x = 0; x < width; ++x) {
      int r = 0, g = 0, b = 0;
      for (int t = first; t < last; ++t) {
        const auto& [index, weight] = down_.taps[static_cast<std::size_t>(t)];
        const std::uint8_t* p = &rows_[(static_cast<std::size_t>(index) * width + x) * 3];
        r += p[0] * weight;
        g += p[1] * weight;
        b += p[2] * weight;
      }
      line[x] = (std::uint32_t(r >> 8) << 16) | (std::uint32_t(g >> 8) << 8) | std::uint32_t(b >> 8);
    }
  }
}

}  // namespace trelloquin
