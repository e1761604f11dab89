// The playfield (screen.bmp): a fairground shooting gallery at night. Five white
// boxes between wooden posts, numbered plaques above them, the title in the sky,
// and a wooden counter below carrying the score card and a sign.
#include "art.h"

namespace art {
namespace {

// Fixed-seed generator for stars and wood grain.
struct Lcg {
    std::uint32_t s;
    int next(int n) { s = s * 1103515245u + 12345u; return static_cast<int>((s >> 16) % static_cast<std::uint32_t>(n)); }
};

constexpr int kBoxTop = 62, kBoxBottom = 136, kFloor = 137;
constexpr int kParchment = 255 - BLUE;        // (61, 59, 49): the complement of deep blue
constexpr int kParchmentEdge = 255 - (BLUE + 1);

int box_left(int b) { return 63 * b + 2; }

// ---- sky and title -----------------------------------------------------------------

void sky(Image& img) {
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int s2 = y * 7 / 40;                                  // 0..6: checker between shades
            int shade = s2 / 2 + ((s2 & 1) && ((x + y) & 1) ? 1 : 0);
            img.set(x, y, NIGHT + shade);
        }
    Lcg r{1995};
    for (int i = 0; i < 70; ++i) {
        int x = r.next(kWidth), y = r.next(34), kind = r.next(5);
        img.set(x, y, kind == 0 ? GOLD + 7 : GREY + 5 + kind % 3);
        if (kind == 4 && y > 1) {                                  // a few twinkling crosses
            img.set(x - 1, y, GREY + 4); img.set(x + 1, y, GREY + 4);
            img.set(x, y - 1, GREY + 4); img.set(x, y + 1, GREY + 4);
        }
    }
    // the moon, lit from the left
    for (int y = -9; y <= 9; ++y)
        for (int x = -9; x <= 9; ++x) {
            int d2 = x * x + y * y;
            if (d2 > 90) continue;
            int shade = 7 - (x + 9) / 5 - (d2 > 70 ? 1 : 0);
            img.set(296 + x, 15 + y, GOLD + (shade < 4 ? 4 : shade));
        }
    img.disc(299, 18, 2, GOLD + 5); img.disc(292, 11, 1, GOLD + 5); img.set(300, 11, GOLD + 5);
}

// The title: size-3 letters, gold fading to orange, bevelled, outlined, with a drop shadow.
void title(Image& img) {
    const std::string t = "TRELLOQUIN";
    const int scale = 3, gap = 3, y0 = 5;
    int x0 = (kWidth - text_width(t, scale, gap)) / 2;
    Image mask;
    mask.fill(0, 0, kWidth - 1, kHeight - 1, 0);
    for_text_pixels(t, x0, y0, scale, gap, [&](int x, int y, int, int) { mask.set(x, y, 1); });
    auto lit = [&](int x, int y) { return x >= 0 && y >= 0 && x < kWidth && y < kHeight && mask.at(x, y) == 1; };
    // shadow, then outline, then the letters
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!lit(x, y) && (lit(x - 2, y - 2) || lit(x - 1, y - 2) || lit(x - 2, y - 1))) img.set(x, y, RED + 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (lit(x, y)) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (lit(x + dx, y + dy)) img.set(x, y, kWarmOutline);
        }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!lit(x, y)) continue;
            int row = y - y0;                                       // 0..20
            int shade = 7 - row * 4 / 21;                           // 7 at the top down to 4
            if (row >= 11) shade = 5 - (row - 11) / 4;
            int c = GOLD + shade;
            if (row >= 15) c = GINGER + 6 - (row - 15) / 3;         // an orange foot
            if (!lit(x, y - 1)) c = kWhite;                          // lit top edges
            else if (!lit(x, y + 1)) c = GINGER + 3;                 // shaded bottom edges
            else if (!lit(x - 1, y) && row < 15) c = GOLD + 7;
            img.set(x, y, c);
        }
}

// ---- awning, header and plaques --------------------------------------------------------

// A red and cream striped awning whose hem hangs in scallops.
void awning(Image& img) {
    for (int x = 0; x < kWidth; ++x) {
        int stripe = (x / 16) % 2, u = x % 16;
        int hem = 39 + (u < 8 ? u / 3 : (15 - u) / 3);              // scallop depth
        for (int y = 31; y <= hem; ++y) {
            int base = stripe ? RED : GOLD;
            int shade = stripe ? 4 : 6;
            if (u == 0 || u == 15) shade -= 2;                      // folds
            else if (u == 1 || u == 2) shade += 1;
            if (y == 31) shade += 1;
            if (y >= hem - 1) shade -= 2;                            // shadowed hem
            img.set(x, y, base + (shade > 7 ? 7 : shade));
        }
    }
    img.hline(0, kWidth - 1, 30, kWarmOutline);
}

void header(Image& img) {
    for (int y = 40; y <= 58; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int shade = 4;
            if (y == 40) shade = 1;                                  // shadow under the awning
            else if (y == 41) shade = 2;
            else if (y % 6 == 4) shade = 2;                          // plank seams
            else if (y % 6 == 5) shade = 5;
            img.set(x, y, WOOD + shade);
        }
    // the awning's scallops fall over the top of the board
    awning(img);
    // light bulbs between the plaques
    for (int b = 0; b <= 5; ++b) {
        int cx = b == 0 ? 8 : (b == 5 ? 311 : 63 * b + 1);
        img.disc(cx, 50, 2, GOLD + 6);
        img.set(cx - 1, 49, kWhite); img.set(cx, 48, GOLD + 7);
        img.set(cx, 53, WOOD + 1); img.set(cx - 1, 53, WOOD + 1); img.set(cx + 1, 53, WOOD + 1);
    }
}

// A numbered plaque: a dark red enamel disc in a brass ring, the digit in bright
// gold. Enamel (levels 7-9) and digit (levels 52-61) sit at the two ends of the
// two-colour display's range, so the number reads there as well.
void plaque(Image& img, int cx, int number) {
    const int cy = 49;
    for (int y = -10; y <= 10; ++y)
        for (int x = -10; x <= 10; ++x) {
            int d2 = (2 * x + 1) * (2 * x + 1) + (2 * y + 1) * (2 * y + 1);
            if (d2 > 4 * 90) continue;
            int c;
            if (d2 > 4 * 72) c = (x + y < 0) ? GOLD + 6 : GOLD + 3;          // brass ring
            else if (d2 > 4 * 64) c = kWarmOutline;
            else c = RED + ((x + y < -5) ? 2 : 1);                           // enamel
            img.set(cx + x, cy + y, c);
        }
    std::string digit(1, static_cast<char>('0' + number));
    int x0 = cx - 5, y0 = cy - 7;                                           // 10x14, centred on the disc
    for_text_pixels(digit, x0 + 1, y0 + 1, 2, 0, [&](int x, int y, int, int) {
        if (img.at(x, y) == RED + 1 || img.at(x, y) == RED + 2) img.set(x, y, kBlack);   // on the enamel only
    });
    for_text_pixels(digit, x0, y0, 2, 0, [&](int x, int y, int, int gy) {
        img.set(x, y, gy < 4 ? kWhite : (gy < 9 ? GOLD + 7 : GOLD + 6));
    });
}

// ---- boxes, posts and floor --------------------------------------------------------------

void post(Image& img, int x0, int x1) {
    const int w = x1 - x0 + 1;
    for (int x = x0; x <= x1; ++x) {
        int i = x - x0;
        int shade = w == 1 ? 3 : 5 - i * 4 / (w - 1);              // lit left edge, dark right edge
        img.vline(x, 59, kFloor, WOOD + shade);
    }
}

void boxes(Image& img) {
    img.hline(0, kWidth - 1, 59, WOOD + 6);                           // top rail
    img.hline(0, kWidth - 1, 60, WOOD + 3);
    img.hline(0, kWidth - 1, 61, WOOD + 1);
    post(img, 0, 1);
    for (int b = 1; b < 5; ++b) post(img, box_left(b) - 3, box_left(b) - 1);
    post(img, 314, 319);
    for (int b = 0; b < 5; ++b) img.fill(box_left(b), kBoxTop, box_left(b) + 59, kBoxBottom, kWhite);
    img.hline(0, kWidth - 1, kFloor, WOOD + 0);                       // the floor the characters rise from
}

// ---- counter, score card and sign -------------------------------------------------------

void counter(Image& img) {
    img.hline(0, kWidth - 1, 138, WOOD + 7);
    img.fill(0, 139, kWidth - 1, 141, WOOD + 5);
    img.hline(0, kWidth - 1, 142, WOOD + 1);
    Lcg r{137};
    for (int y = 143; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int u = x % 20;
            int shade = u == 0 ? 1 : (u == 1 ? 5 : 3);
            img.set(x, y, WOOD + shade);
        }
    for (int i = 0; i < 160; ++i) {                                   // grain streaks
        int x = r.next(kWidth), y = 144 + r.next(54), len = 2 + r.next(6);
        if (x % 20 < 2) continue;
        for (int k = 0; k < len && y + k < kHeight; ++k) img.set(x, y + k, WOOD + 2 + (i % 3 == 0 ? 2 : 0));
    }
}

// A brass frame of width 2 with rivets in the corners, around (x0,y0)-(x1,y1).
void brass_frame(Image& img, int x0, int y0, int x1, int y1) {
    img.hline(x0, x1, y0, GOLD + 6); img.vline(x0, y0, y1, GOLD + 6);
    img.hline(x0, x1, y1, GOLD + 2); img.vline(x1, y0, y1, GOLD + 2);
    img.hline(x0 + 1, x1 - 1, y0 + 1, GOLD + 4); img.vline(x0 + 1, y0 + 1, y1 - 1, GOLD + 4);
    img.hline(x0 + 1, x1 - 1, y1 - 1, GOLD + 3); img.vline(x1 - 1, y0 + 1, y1 - 1, GOLD + 3);
    img.hline(x0 - 1, x1 + 1, y1 + 1, kWarmOutline);                   // shadow on the counter
    img.vline(x1 + 1, y0, y1 + 1, kWarmOutline);
    const int rx[2] = {x0 + 3, x1 - 3}, ry[2] = {y0 + 3, y1 - 3};
    for (int a : rx)
        for (int b : ry) { img.set(a, b, GOLD + 7); img.set(a + 1, b + 1, GOLD + 2); }
}

// The score card: plain parchment where the game prints its labels, tally marks
// and numbers (x 24-150, rows 160-194 must stay plain).
void score_card(Image& img) {
    const int x0 = 14, y0 = 153, x1 = 157, y1 = 198;
    brass_frame(img, x0, y0, x1, y1);
    img.fill(x0 + 2, y0 + 2, x1 - 2, y1 - 2, kParchment);
    img.hline(x0 + 2, x1 - 2, y0 + 2, kParchmentEdge);
    img.vline(x0 + 2, y0 + 2, y1 - 2, kParchmentEdge);
}

void sign(Image& img) {
    const int x0 = 170, y0 = 151, x1 = 311, y1 = 196;
    brass_frame(img, x0, y0, x1, y1);
    img.fill(x0 + 2, y0 + 2, x1 - 2, y1 - 2, GREEN + 1);
    img.hline(x0 + 2, x1 - 2, y0 + 2, GREEN + 2);
    auto centred = [&](const std::string& s, int y, int colour) {
        int w = text_width(s, 1, 1);
        draw_small_text(img, s, (x0 + x1 + 1) / 2 - w / 2, y, colour, kBlack);
    };
    centred("SHOOT THE CROOKS", y0 + 8, RED + 7);
    centred("SPARE THE FOLK", y0 + 19, MINT + 6);
    centred("KEYS 1 TO 5 FIRE", y0 + 31, GOLD + 7);
}

}  // namespace

Image make_playfield() {
    Image img;
    sky(img);
    title(img);
    header(img);
    for (int b = 0; b < 5; ++b) plaque(img, box_left(b) + 30, b + 1);
    boxes(img);
    counter(img);
    score_card(img);
    sign(img);
    return img;
}

}  // namespace art
