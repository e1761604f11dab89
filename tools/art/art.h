// The art generator's shared declarations: the palette layout, the 320x200 indexed
// image with its BMP writer, the small pixel font, the shaded portrait renderer and
// the two picture builders. Everything is integer arithmetic, so output is byte-stable.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace art {

// ---- palette ---------------------------------------------------------------
// Entries 0-7 are single colours with fixed jobs; 8-127 are fifteen ramps of eight
// shades (shade 0 darkest); 128-255 are the complements (255 - c is 63 - v per
// component), so the game's box inversion looks like a photographic negative.

struct Rgb { int r, g, b; };                      // 6-bit components, 0-63
using Palette = std::array<Rgb, 256>;

constexpr int kBlack = 0;          // game: score-panel labels and tally marks
constexpr int kInk = 1;            // dark navy ground of the character sheet
constexpr int kPrompt = 2;         // game: "Press any key to begin" (bright yellow)
constexpr int kDeep = 3;           // dark blue-grey, sheet trim
constexpr int kDim = 4;            // dim slate, sheet frames
constexpr int kCreditDark = 5;     // near black; its complement 250 is the credits prompt
constexpr int kWarmOutline = 6;    // outline of solid warm parts
constexpr int kCoolOutline = 7;    // outline of solid cool parts
constexpr int kWhite = 255;        // game: white text, blank box

// Ramp bases: shade s (0-7) of ramp R is palette index R + s.
constexpr int GREY = 8, SKIN_PALE = 16, SKIN_TAN = 24, SKIN_DARK = 32, GINGER = 40,
              BROWN = 48, GOLD = 56, RED = 64, GREEN = 72, BLUE = 80, PURPLE = 88,
              WOOD = 96, NIGHT = 104, MINT = 112, ROSE = 120;

Palette make_palette();
int brightness_level(const Rgb& c);             // the two-colour display's level 0-61

// ---- indexed image and BMP file --------------------------------------------

// Calls plot(x, y) for every point of the Bresenham line between two points, both ends
// included.
template <typename Plot>
void walk_line(int x0, int y0, int x1, int y1, Plot plot) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        plot(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

constexpr int kWidth = 320, kHeight = 200;

struct Image {
    std::vector<std::uint8_t> px = std::vector<std::uint8_t>(kWidth * kHeight, 0);
    int at(int x, int y) const { return px[y * kWidth + x]; }
    void set(int x, int y, int c) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) px[y * kWidth + x] = static_cast<std::uint8_t>(c);
    }
    void fill(int x0, int y0, int x1, int y1, int c);   // inclusive corners
    void hline(int x0, int x1, int y, int c) { fill(x0, y, x1, y, c); }
    void vline(int x, int y0, int y1, int c) { fill(x, y0, x, y1, c); }
    void line(int x0, int y0, int x1, int y1, int c) {
        walk_line(x0, y0, x1, y1, [&](int x, int y) { set(x, y, c); });
    }
    void disc(int cx, int cy, int r, int c);            // centre on a pixel
};

// Writes the 65,078-byte 8-bit BMP; returns false and fills err on failure.
bool write_bmp(const std::string& path, const Image& img, const Palette& pal, std::string& err);

// ---- pixel font ------------------------------------------------------------
// A 5x7 face of our own for names, signs, numerals and the title.

bool glyph_pixel(char ch, int col, int row);         // col 0-4, row 0-6
int text_width(const std::string& s, int scale, int gap);
// Calls plot(x, y, gx, gy) for every lit font pixel scaled up; (gx, gy) is the
// position inside the scaled glyph, for shading.
void for_text_pixels(const std::string& s, int x, int y, int scale, int gap,
                     const std::function<void(int, int, int, int)>& plot);
void draw_small_text(Image& img, const std::string& s, int x, int y, int colour, int shadow);

// ---- shaded portraits --------------------------------------------------------
// A 60x75 portrait is painted back to front in parts. Each part has a ramp and a
// brightness per pixel (0-255) lit from the upper left; resolve() turns that into
// palette indices with a checker dither and outlines every part against what lies
// behind it. After resolve() details are drawn straight in palette indices.

struct Shade {                     // normals of the ellipsoid (cx, cy, rx, ry)
    int cx, cy, rx, ry;
    int base;                      // brightness where the surface faces the viewer
    int amp;                       // strength of the light term
};
using Clip = std::function<bool(int, int)>;

class Portrait {
public:
    static constexpr int W = 60, H = 75;
    static constexpr int kSolid = 1000;   // ramp code kSolid + i paints index i flat

    Portrait();
    void set_lum(int x, int y, int ramp, int lum, int part);
    int new_part(bool outlined = true);
    // Shades lo..hi (inclusive) of its ramp are all that later painting may use:
    // the full brightness range is squeezed into them. tone(0, 7) is the default.
    void tone(int lo, int hi) { lo_ = lo; hi_ = hi; }
    void ellipse(int part, int ramp, int cx, int cy, int rx, int ry, const Shade& s, const Clip& clip = {});
    void poly(int part, int ramp, const std::vector<std::array<int, 2>>& pts, const Shade& s, const Clip& clip = {});
    void capsule(int part, int ramp, int x0, int y0, int x1, int y1, int r, const Shade& s, const Clip& clip = {});
    void resolve();

    int part_at(int x, int y) const { return inside(x, y) ? part_[y * W + x] : -1; }
    int index_at(int x, int y) const { return inside(x, y) ? idx_[y * W + x] : 0; }
    void px(int x, int y, int c) { if (inside(x, y)) idx_[y * W + x] = static_cast<std::uint8_t>(c); }
    void hline(int x0, int x1, int y, int c) { for (int x = x0; x <= x1; ++x) px(x, y, c); }
    void line(int x0, int y0, int x1, int y1, int c) {
        walk_line(x0, y0, x1, y1, [&](int x, int y) { px(x, y, c); });
    }
    void blit(Image& img, int ox, int oy) const;

    static bool inside(int x, int y) { return x >= 0 && x < W && y >= 0 && y < H; }

private:
    void paint(int part, int ramp, const Shade& s, const Clip& clip, const std::function<bool(int, int)>& cover);
    std::vector<int> ramp_, lum_, part_;
    std::vector<std::uint8_t> range_;               // lo << 4 | hi for every pixel
    int lo_ = 0, hi_ = 7;
    std::vector<std::uint8_t> idx_;
    std::vector<bool> outlined_;
};

int shade_lum(const Shade& s, int x, int y);          // brightness at pixel (x, y)
int isqrt(long long v);

// ---- the pictures --------------------------------------------------------------

Image make_character_sheet();      // all.bmp
Image make_playfield();            // screen.bmp

// The icon at its own size, 64x64 on the same palette; a desktop's other sizes are scaled
// from it.
struct IconImage {
    static constexpr int kSize = 64;
    std::vector<std::uint8_t> px;  // kSize x kSize palette indices, rows from the top
};
IconImage make_icon();

}  // namespace art
