// to_yuv and rows_to_yuv420: fixed point, 16 bits after the point, rounded to nearest.
#include "frontend/video/yuv_rows.h"

namespace trelloquin {

namespace {

constexpr double kRed = 0.2126, kBlue = 0.0722, kGreen = 1 - kRed - kBlue;
constexpr double kLuma = 219.0 / 255, kChroma = 224.0 / 255;  // the limited range's spans
constexpr double kOne = 1 << 16;

constexpr std::int32_t fixed(double value) {
  return static_cast<std::int32_t>(value * kOne + (value < 0 ? -0.5 : 0.5));
}

// Y = 16 + luma, Cb = 128 + (B - luma) scaled, Cr = 128 + (R - luma) scaled
constexpr std::int32_t kYr = fixed(kRed * kLuma), kYg = fixed(kGreen * kLuma), kYb = fixed(kBlue * kLuma);
constexpr double kCbScale = kChroma / (2 * (1 - kBlue)), kCrScale = kChroma / (2 * (1 - kRed));
constexpr std::int32_t kCbR = fixed(-kRed * kCbScale), kCbG = fixed(-kGreen * kCbScale),
                       kCbB = fixed((1 - kBlue) * kCbScale);
constexpr std::int32_t kCrR = fixed((1 - kRed) * kCrScale), kCrG = fixed(-kGreen * kCrScale),
                       kCrB = fixed(-kBlue * kCrScale);
constexpr std::int32_t kHalf = 1 << 15;

std::uint8_t luma(std::uint32_t p) {
  auto r = static_cast<std::int32_t>(p >> 16 & 0xFF), g = static_cast<std::int32_t>(p >> 8 & 0xFF),
       b = static_cast<std::int32_t>(p & 0xFF);
  return static_cast<std::uint8_t>(16 + ((kYr * r + kYg * g + kYb * b + kHalf) >> 16));
}

// Cb and Cr from red, green and blue each summed over `count` pixels (a power of two: 1 << shift)
void chroma(std::int32_t r, std::int32_t g, std::int32_t b, int shift, std::uint8_t* cb, std::uint8_t* cr) {
  std::int32_t half = kHalf << shift;
  *cb = static_cast<std::uint8_t>(128 + ((kCbR * r + kCbG * g + kCbB * b + half) >> (16 + shift)));
  *cr = static_cast<std::uint8_t>(128 + ((kCrR * r + kCrG * g + kCrB * b + half) >> (16 + shift)));
}

}  // namespace

Yuv to_yuv(std::uint32_t rgb) {
  Yuv out{luma(rgb), 0, 0};
  chroma(static_cast<std::int32_t>(rgb >> 16 & 0xFF), static_cast<std::int32_t>(rgb >> 8 & 0xFF),
         static_cast<std::int32_t>(rgb & 0xFF), 0, &out.cb, &out.cr);
  return out;
}

void rows_to_yuv420(const std::uint32_t* top, const std::uint32_t* bottom, int width, std::uint8_t* y_top,
                    std::uint8_t* y_bottom, std::uint8_t* cb, std::uint8_t* cr) {
  for (int x = 0; x < width; x += 2) {
    std::uint32_t a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
    y_top[x] = luma(a);
    y_top[x + 1] = luma(b);
    y_bottom[x] = luma(c);
    y_bottom[x + 1] = luma(d);
    // red and blue summed side by side in one word: four 8-bit values fit in 10 bits each
    std::uint32_t red_blue = (a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu);
    std::uint32_t green = (a & 0xFF00u) + (b & 0xFF00u) + (c & 0xFF00u) + (d & 0xFF00u);
    chroma(static_cast<std::int32_t>(red_blue >> 16), static_cast<std::int32_t>(green >> 8),
           static_cast<std::int32_t>(red_blue & 0x3FF), 2, &cb[x / 2], &cr[x / 2]);
  }
}

}  // namespace trelloquin
