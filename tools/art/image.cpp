// The indexed 320x200 image, its few flat primitives, and the BMP writer.
#include "art.h"

#include <cstdio>

namespace art {

// Both corners are inclusive, so fill(0, 0, 1, 1, c) paints four pixels.
void Image::fill(int x0, int y0, int x1, int y1, int c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) set(x, y, c);
}

// The threshold r*r + r fills a little beyond the exact circle; with r = 1 it is 2, which takes in
// the diagonals and gives a full 3x3 block.
void Image::disc(int cx, int cy, int r, int c) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r + r) set(cx + x, cy + y, c);
}

namespace {
// BMP fields are little-endian, so the low byte goes first.
void put16(std::vector<std::uint8_t>& b, unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
void put32(std::vector<std::uint8_t>& b, unsigned v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }
}  // namespace

bool write_bmp(const std::string& path, const Image& img, const Palette& pal, std::string& err) {
    const unsigned kOffset = 14 + 40 + 1024, kPixels = kWidth * kHeight;
    std::vector<std::uint8_t> b;
    b.reserve(kOffset + kPixels);
    // file header
    b.push_back('B'); b.push_back('M');
    // The pixel data starts at 1078: a 14-byte file header, a 40-byte info header and 256
    // four-byte palette entries.
    put32(b, kOffset + kPixels); put32(b, 0); put32(b, kOffset);
    // information header: bottom-up, 8 bits, uncompressed, 2835 px/m, 256 colours
    put32(b, 40); put32(b, kWidth); put32(b, kHeight); put16(b, 1); put16(b, 8);
    put32(b, 0); put32(b, kPixels); put32(b, 2835); put32(b, 2835); put32(b, 256); put32(b, 0);
    // colour table, 6-bit components widened to 8 bits
    for (const Rgb& c : pal) {
        // This widens a 6-bit value to 8 bits: 63 becomes 252 | 3 = 255, and 0 stays 0.
        auto wide = [](int v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
        b.push_back(wide(c.b)); b.push_back(wide(c.g)); b.push_back(wide(c.r)); b.push_back(0);
    }
    // The height is stored as a positive number, so rows are written from the bottom up.
    for (int y = kHeight - 1; y >= 0; --y)
        for (int x = 0; x < kWidth; ++x) b.push_back(static_cast<std::uint8_t>(img.at(x, y)));

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) { err = "cannot create " + path; return false; }
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // The file is closed even after a short write, and a failed close also counts as failure.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) err = "cannot write " + path;
    return ok;
}

}  // namespace art
