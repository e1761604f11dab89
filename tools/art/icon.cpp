// The game's icon: the first villain with the crosshair on him, on the sheet's navy ground.
// Drawn once at 64x64 from the character sheet; the other sizes are scaled from it.
#include "art.h"

namespace art {

namespace {

constexpr int kSource = 64;

void set(IconImage& icon, int x, int y, int c) {
    if (x >= 0 && x < kSource && y >= 0 && y < kSource) icon.px[y * kSource + x] = static_cast<std::uint8_t>(c);
}

// The points of a crosshair of the sheet's kind, scaled up: a ring of radius r, `width`
// pixels either side of it, with four ticks across it.
template <typename Plot>
void crosshair(int cx, int cy, int r, int width, Plot plot) {
    for (int dy = -r - 8; dy <= r + 8; ++dy)
        for (int dx = -r - 8; dx <= r + 8; ++dx) {
            int d2 = dx * dx + dy * dy;
            if (d2 >= (r - width) * (r - width) && d2 <= (r + width) * (r + width)) plot(cx + dx, cy + dy);
        }
    for (int t = r - 5 - width; t <= r + 5 + width; ++t)
        for (int w = -width; w < width; ++w) {
            plot(cx - t, cy + w); plot(cx + t, cy + w);
            plot(cx + w, cy - t); plot(cx + w, cy + t);
        }
}

}  // namespace

IconImage make_icon() {
    Image sheet = make_character_sheet();
    IconImage icon;
    icon.px.assign(kSource * kSource, kInk);
    // the first villain's portrait, head and shoulders, framed in navy
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) icon.px[(y + 2) * kSource + x + 2] = static_cast<std::uint8_t>(sheet.at(x, y + 4));
    // a bright crosshair outlined in black, so it reads on the red bricks at every size
    crosshair(32, 29, 17, 2, [&](int x, int y) { set(icon, x, y, kBlack); });
    crosshair(32, 29, 17, 1, [&](int x, int y) { set(icon, x, y, GOLD + 7); });
    return icon;
}

}  // namespace art
