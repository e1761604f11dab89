// The eight character portraits and the character sheet (all.bmp). Villains stand
// on a warm red backdrop with weapons, bystanders on a light mint one with harmless
// props; a person who plays both roles keeps one head function for both.
#include "art.h"

namespace art {
namespace {

using Pts = std::vector<std::array<int, 2>>;
constexpr int W = Portrait::W, H = Portrait::H;

int mirror(int x) { return W - 1 - x; }
Shade flat(int lum) { return {0, 0, 0, 0, lum, 0}; }

// ---- backdrops ------------------------------------------------------------------

// Distance of pixel (x, y) from the point behind the head, in pixels.
int halo_distance(int x, int y) {
    int dx = 2 * x + 1 - 60, dy = 2 * y + 1 - 56;
    return isqrt(static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy) / 2;
}

// Villains: a brick wall in red light, brightest behind the head. It keeps to red
// shades 3-5 (two-colour levels 13-24), darker than the faces and lighter than the
// villains' black and dark clothes.
void villain_backdrop(Portrait& p) {
    p.tone(3, 5);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int lum = 250 - halo_distance(x, y) * 5;
            if (lum < 64) lum = 64;
            int course = y / 6, joint = (x + (course % 2) * 7) % 14;
            if (y % 6 == 5 || joint == 0) lum = 0;             // mortar
            else if (y % 6 == 0 || joint == 1) lum += 40;      // lit brick edge
            p.set_lum(x, y, RED, lum, 0);
        }
    p.tone(0, 7);
}

// Villains' tones, so that the two-colour display keeps them apart: faces in pale
// skin 4-6 or tan skin 5-7 (levels 36-48), black clothes and hair in shades 0-1.
void face_tone(Portrait& p, int skin) { if (skin == SKIN_TAN) p.tone(5, 7); else p.tone(4, 6); }
void dark_tone(Portrait& p) { p.tone(0, 1); }
void full_tone(Portrait& p) { p.tone(0, 7); }

// Bystanders: a bright mint sky, lightest behind the head, with soft rays.
void bystander_backdrop(Portrait& p) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int lum = 250 - halo_distance(x, y) * 2;
            int dx = 2 * x + 1 - 60, dy = 2 * y + 1 - 56;
            if (dy < 0 && ((dx * 3 / (dy - 1)) & 2)) lum += 10;   // rays fanning out above the head
            p.set_lum(x, y, MINT, lum < 150 ? 150 : lum, 0);
        }
}

// ---- face details ------------------------------------------------------------------

// An eye with its left edge at x; iris and pupil sit towards the nose.
void eye(Portrait& p, int x, int y, int iris, bool right_side, int lid) {
    const int w = GREY + 7;
    p.hline(x, x + 3, y, lid);
    int i0 = right_side ? x + 1 : x + 2;             // the iris column next to the pupil
    int pupil = right_side ? x + 1 : x + 2;
    int iris_x = right_side ? x + 2 : x + 1;
    p.px(x, y + 1, w); p.px(x + 3, y + 1, w);
    p.px(pupil, y + 1, kBlack); p.px(iris_x, y + 1, iris);
    p.px(i0, y + 2, iris); p.px(iris_x, y + 2, iris - 1);
}

void eyes(Portrait& p, int x, int y, int iris, int lid) {
    eye(p, x, y, iris, false, lid);
    eye(p, mirror(x) - 3, y, iris, true, lid);
}

// A brow pair, two pixels thick; inner_drop > 0 pulls the inner ends down (a scowl),
// < 0 raises them (surprise, friendliness).
void brows(Portrait& p, int x, int y, int len, int inner_drop, int colour) {
    p.line(x, y, x + len - 1, y + inner_drop, colour);
    p.line(x, y + 1, x + len - 1, y + 1 + inner_drop, colour);
    p.line(mirror(x), y, mirror(x + len - 1), y + inner_drop, colour);
    p.line(mirror(x), y + 1, mirror(x + len - 1), y + 1 + inner_drop, colour);
}

// Friendly arched brows: raised in the middle of each brow.
void arched_brows(Portrait& p, int x, int y, int len, int colour) {
    for (int i = 0; i < len; ++i) {
        int lift = (i == 0 || i == len - 1) ? 0 : 1;
        p.px(x + i, y - lift, colour);
        p.px(mirror(x + i), y - lift, colour);
    }
}

// A wide smile: corners up, teeth showing when open.
void smile(Portrait& p, int y, int half, bool teeth, int line, int lip) {
    p.px(30 - half - 1, y - 1, line);
    p.px(29 + half + 1, y - 1, line);
    p.hline(30 - half, 29 + half, y, line);
    if (teeth) {
        p.hline(30 - half + 1, 29 + half - 1, y + 1, GREY + 7);
        p.hline(30 - half + 2, 29 + half - 2, y + 2, line);
        p.hline(30 - half + 2, 29 + half - 2, y + 3, lip);
    } else {
        p.hline(30 - half + 1, 29 + half - 1, y + 1, lip);
    }
}

// A down-turned mouth.
void frown(Portrait& p, int y, int half, int line, int lip) {
    p.px(30 - half - 1, y + 1, line);
    p.px(29 + half + 1, y + 1, line);
    p.hline(30 - half, 29 + half, y, line);
    p.hline(30 - half + 1, 29 + half - 1, y + 1, lip);
}

// A bared-teeth snarl, one tooth missing.
void snarl(Portrait& p, int y, int half, int line) {
    p.hline(30 - half, 29 + half, y, line);
    p.hline(30 - half, 29 + half, y + 1, GREY + 7);
    p.hline(30 - half, 29 + half, y + 2, RED + 1);
    p.hline(30 - half + 1, 29 + half - 1, y + 3, line);
    p.px(30 - half - 1, y + 1, line); p.px(29 + half + 1, y + 1, line);
    p.px(31, y + 1, RED + 1);
    for (int x = 30 - half; x <= 29 + half; x += 2) p.px(x, y + 2, GREY + 6);
}

// Darkens skin pixels of `part` in rows y0-y1 into a stubble texture.
void stubble(Portrait& p, int part, int skin, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < W; ++x) {
            int c = p.index_at(x, y);
            if (p.part_at(x, y) != part || c < skin + 2 || c > skin + 7) continue;
            int h = (x * 7 + y * 13 + (x * y) % 5) % 5;
            if (h < 3) p.px(x, y, c - (h == 0 ? 3 : 2));
        }
}

// Pixels scattered over both cheeks.
void freckles(Portrait& p, int y, int colour) {
    const int spots[][2] = {{21, 0}, {23, 1}, {20, 2}, {24, 2}, {22, 3}, {25, 0}};
    for (const auto& s : spots) {
        p.px(s[0], y + s[1], colour);
        p.px(mirror(s[0]), y + s[1] + (s[1] & 1), colour);
    }
}

void rosy_cheeks(Portrait& p, int x, int y) {
    p.hline(x, x + 2, y, ROSE + 4);
    p.px(x + 1, y + 1, ROSE + 4);
    p.hline(mirror(x + 2), mirror(x), y, ROSE + 4);
    p.px(mirror(x + 1), y + 1, ROSE + 4);
}

// A long straight nose: shadow down the right of the bridge, lit left edge.
void long_nose(Portrait& p, int skin, int top, int tip) {
    for (int y = top; y < tip; ++y) { p.px(31, y, skin + 3); p.px(29, y, skin + 7); }
    p.px(30, tip, skin + 6);
    p.px(31, tip, skin + 3); p.px(32, tip, skin + 2);
    p.px(28, tip + 1, skin + 2); p.px(31, tip + 1, skin + 1);
    p.px(29, tip + 1, skin + 4); p.px(30, tip + 1, skin + 4);
}

// ---- clothes and common parts ---------------------------------------------------------

// The upper body: a broad rounded torso whose top edge is the shoulder line.
void torso(Portrait& p, int ramp, int shoulder_y, int half_width, int base) {
    int part = p.new_part();
    p.ellipse(part, ramp, 30, shoulder_y + 30, half_width, 32,
              {30, shoulder_y + 22, half_width, 30, base, 150});
}

void neck(Portrait& p, int skin, int top, int bottom, int half) {
    int part = p.new_part();
    p.poly(part, skin, {{30 - half, top}, {30 + half, top}, {30 + half + 1, bottom}, {30 - half - 1, bottom}},
           {30, top + 4, half + 3, 20, 105, 90});
}

void ears(Portrait& p, int skin, int x, int y, int ry) {
    int part = p.new_part();
    p.ellipse(part, skin, x, y, 3, ry, {x, y, 3, ry, 130, 120});
    p.ellipse(part, skin, 60 - x, y, 3, ry, {60 - x, y, 3, ry, 110, 120});
}

// A fist of the given skin centred at (cx, cy), with finger creases.
void fist(Portrait& p, int skin, int cx, int cy, int rx, int ry, int base = 115) {
    int part = p.new_part();
    p.ellipse(part, skin, cx, cy, rx, ry, {cx - 1, cy - 1, rx + 1, ry + 1, base, 130});
}
void finger_creases(Portrait& p, int skin, int x0, int x1, int y0, int step, int n) {
    for (int i = 0; i < n; ++i) p.hline(x0, x1, y0 + i * step, skin + 2);
}

// The Orvan nose: a heavy round tip, lit from the left, over a short bridge.
void orvan_nose(Portrait& p, int skin, int cy) {
    int part = p.new_part();
    p.ellipse(part, skin, 30, cy, 4, 3, {29, cy - 1, 4, 4, 165, 130});
}
void orvan_nostrils(Portrait& p, int skin, int cy) {
    for (int y = cy - 7; y < cy - 3; ++y) { p.px(31, y, skin + 3); p.px(29, y, skin + 6); }
    p.px(28, cy + 2, skin + 1); p.px(31, cy + 2, skin + 1);
}

// Repaints a finished part's skin as a closed ring (glasses, eye patch strap...).
void ring(Portrait& p, int cx, int cy, int r, int colour) {
    for (int y = cy - r - 1; y <= cy + r + 1; ++y)
        for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
            int dx = 2 * x + 1 - 2 * cx, dy = 2 * y + 1 - 2 * cy, d2 = dx * dx + dy * dy;
            if (d2 <= 4 * r * r + 4 * r && d2 >= 4 * r * r - 4 * r) p.px(x, y, colour);
        }
}

// ================================================================================
// Tobias Venmark (slots 0 and 4): long pale face, pointed chin, black hair slicked
// back to a widow's peak, pencil moustache, a long straight nose.
// ================================================================================

struct Head { int part; int skin; };

Head tobias_head(Portrait& p, bool villain) {
    const int skin = SKIN_PALE;
    if (villain) face_tone(p, skin);
    ears(p, skin, 18, 29, 4);
    int head = p.new_part();
    Shade hs{30, 27, 14, 18, 125, 125};
    p.ellipse(head, skin, 30, 25, 12, 15, hs);
    p.poly(head, skin, {{18, 26}, {42, 26}, {41, 35}, {34, 44}, {26, 44}, {19, 35}}, hs);
    if (villain) dark_tone(p);
    int hair = p.new_part();
    auto hairline = [](int x, int y) {
        int d = x < 30 ? 29 - x : x - 30;
        int hl = d <= 1 ? 18 : (d <= 9 ? 18 - (d - 1) / 2 : 27);
        return y < hl;
    };
    p.ellipse(hair, GREY, 30, 23, 13, 14, {26, 19, 14, 13, -25, 105}, hairline);
    full_tone(p);
    return {head, skin};
}

void tobias_face(Portrait& p, const Head& h, bool villain) {
    const int skin = h.skin;
    p.line(24, 13, 28, 11, GREY + 5); p.line(33, 11, 37, 13, GREY + 4); p.line(20, 17, 22, 14, GREY + 4);
    long_nose(p, skin, 27, 34);
    p.hline(26, 33, 37, GREY + 1);                                // pencil moustache
    p.px(25, 38, GREY + 1); p.px(34, 38, GREY + 1);
    if (villain) {
        // black domino mask with narrowed, glinting eye slits
        for (int y = 21; y <= 29; ++y)
            for (int x = 17; x <= 42; ++x) {
                int d = x < 30 ? 29 - x : x - 30;
                int top = 22 + (d > 9 ? (d - 9) / 2 : 0) + (d < 2 ? 2 : 0);
                int bottom = 29 - (d > 10 ? d - 10 : 0) - (d < 2 ? 1 : 0);
                if (y >= top && y <= bottom) p.px(x, y, y == top ? GREY + 2 : kCoolOutline);
            }
        p.hline(22, 26, 25, GREY + 7); p.hline(33, 37, 25, GREY + 7);
        p.px(25, 25, kBlack); p.px(24, 25, RED + 3); p.px(34, 25, kBlack); p.px(35, 25, RED + 3);
        brows(p, 19, 18, 10, 3, GREY + 0);
        stubble(p, h.part, skin, 35, 44);
        frown(p, 40, 4, kWarmOutline, skin + 2);
        p.line(38, 31, 40, 36, RED + 3);                           // scar
        p.px(37, 33, RED + 3); p.px(40, 33, RED + 3);
    } else {
        eyes(p, 22, 24, BLUE + 3, GREY + 0);
        arched_brows(p, 21, 21, 6, GREY + 1);
        smile(p, 40, 4, true, skin + 1, skin + 4);
        rosy_cheeks(p, 20, 33);
    }
}

void draw_tobias_villain(Portrait& p) {
    villain_backdrop(p);
    face_tone(p, SKIN_PALE);
    neck(p, SKIN_PALE, 38, 54, 5);
    // dark trench coat, turned-up collar, blood-red shirt and a black tie
    dark_tone(p);
    torso(p, GREY, 52, 33, -25);
    full_tone(p);
    int shirt = p.new_part();
    p.poly(shirt, RED, {{23, 48}, {37, 48}, {30, 72}}, {30, 55, 8, 20, 120, 80});
    int tie = p.new_part();
    p.poly(tie, NIGHT, {{28, 51}, {32, 51}, {33, 64}, {30, 69}, {27, 64}}, flat(50));
    dark_tone(p);
    int collar = p.new_part();
    p.poly(collar, GREY, {{12, 56}, {20, 42}, {26, 52}, {30, 75}, {20, 75}}, {18, 58, 10, 20, 25, 120});
    p.poly(collar, GREY, {{48, 56}, {40, 42}, {34, 52}, {30, 75}, {40, 75}}, {42, 58, 10, 20, 5, 120});
    full_tone(p);
    Head h = tobias_head(p, true);
    // a revolver raised beside the face, muzzle up
    dark_tone(p);
    int sleeve = p.new_part();
    p.capsule(sleeve, GREY, 2, 78, 9, 64, 7, {4, 68, 9, 12, 10, 120});
    full_tone(p);
    int gun = p.new_part();
    Shade metal{9, 30, 5, 18, 75, 150};
    p.poly(gun, GREY, {{8, 16}, {12, 16}, {12, 41}, {8, 41}}, metal);            // barrel
    p.poly(gun, GREY, {{9, 13}, {11, 13}, {11, 16}, {9, 16}}, metal);            // front sight
    p.poly(gun, GREY, {{12, 24}, {14, 24}, {14, 41}, {12, 41}}, metal);          // ejector rod housing
    p.poly(gun, GREY, {{5, 40}, {15, 40}, {15, 50}, {5, 50}}, {9, 44, 6, 6, 95, 150});   // cylinder
    p.poly(gun, GREY, {{6, 50}, {15, 50}, {15, 53}, {6, 53}}, metal);            // frame
    p.poly(gun, GREY, {{15, 46}, {19, 44}, {19, 46}, {16, 50}}, metal);          // hammer spur
    face_tone(p, SKIN_PALE);
    fist(p, SKIN_PALE, 10, 57, 6, 6);
    full_tone(p);
    p.resolve();
    tobias_face(p, h, true);
    finger_creases(p, SKIN_PALE, 6, 13, 55, 2, 3);
    p.line(9, 17, 9, 39, GREY + 7);                                // barrel glint
    p.px(10, 14, kBlack);
    for (int x = 7; x <= 13; x += 3) p.line(x, 42, x, 48, GREY + 2);   // cylinder flutes
    p.px(6, 42, GREY + 6); p.px(6, 43, GREY + 6);
}

void draw_tobias_bystander(Portrait& p) {
    bystander_backdrop(p);
    neck(p, SKIN_PALE, 38, 54, 5);
    // a mustard cardigan over a white shirt, red bow tie
    torso(p, GOLD, 52, 33, 135);
    int shirt = p.new_part();
    p.poly(shirt, GREY, {{22, 48}, {38, 48}, {30, 70}}, {30, 52, 10, 20, 215, 60});
    Head h = tobias_head(p, false);
    int bow = p.new_part();
    p.poly(bow, RED, {{23, 47}, {30, 50}, {23, 54}}, {26, 49, 5, 5, 160, 120});
    p.poly(bow, RED, {{37, 47}, {30, 50}, {37, 54}}, {34, 49, 5, 5, 130, 120});
    p.ellipse(bow, RED, 30, 51, 2, 2, flat(175));
    // a cup of tea on its saucer
    int saucer = p.new_part();
    p.ellipse(saucer, GREY, 45, 69, 11, 2, {45, 68, 11, 3, 200, 80});
    int cup = p.new_part();
    p.ellipse(cup, GREY, 53, 63, 4, 4, {53, 63, 4, 4, 200, 80},
              [](int x, int y) { int dx = 2 * x + 1 - 106, dy = 2 * y + 1 - 126; return dx * dx + dy * dy > 12; });
    p.poly(cup, GREY, {{38, 58}, {52, 58}, {50, 68}, {40, 68}}, {44, 58, 9, 11, 225, 90});
    int hand = p.new_part();
    p.ellipse(hand, SKIN_PALE, 42, 73, 7, 3, {41, 72, 7, 4, 150, 120});
    p.resolve();
    tobias_face(p, h, false);
    p.hline(39, 50, 58, BROWN + 2); p.hline(40, 49, 59, BROWN + 4);  // the tea
    p.hline(39, 51, 63, BLUE + 4); p.hline(40, 50, 64, BLUE + 3);    // blue band
    for (int i = 0; i < 3; ++i) {                                     // steam
        int x = 41 + i * 4;
        p.px(x, 55, kWhite); p.px(x + 1, 54, kWhite); p.px(x + 1, 53, kWhite);
        p.px(x, 52, kWhite); p.px(x, 51, kWhite); p.px(x + 1, 50, kWhite);
    }
    for (int y = 56; y <= 72; y += 5) p.px(30, y + 14 > 74 ? 74 : y + 14, GOLD + 1);
    p.px(29, 71, GOLD + 1); p.px(29, 74, GOLD + 1);                   // buttons
}

// ================================================================================
// The Orvan brothers share ginger hair, pale freckled skin and the heavy round nose.
// Nils (slots 1 and 7): round face, big ears, a tousled fringe.
// ================================================================================

Head nils_head(Portrait& p, bool villain) {
    const int skin = SKIN_PALE;
    if (villain) face_tone(p, skin);
    ears(p, skin, 16, 30, 5);
    int head = p.new_part();
    Shade hs{30, 28, 16, 17, 125, 125};
    p.ellipse(head, skin, 30, 28, 14, 15, hs);
    p.ellipse(head, skin, 30, 33, 13, 12, hs);
    if (villain) p.tone(4, 5);                    // ginger hair at levels 26-33
    int hair = p.new_part();
    auto fringe = [](int x, int y) {
        int d = x < 30 ? 29 - x : x - 30;
        int hl = d >= 12 ? 27 : 17 + (x / 2) % 3;
        return y < hl;
    };
    Shade hairs{26, 17, 16, 12, 145, 140};
    p.ellipse(hair, GINGER, 30, 22, 15, 13, hairs, fringe);
    p.capsule(hair, GINGER, 23, 11, 21, 7, 2, hairs);
    p.capsule(hair, GINGER, 30, 10, 31, 6, 2, hairs);
    p.capsule(hair, GINGER, 37, 11, 39, 8, 2, hairs);
    if (villain) face_tone(p, skin);
    orvan_nose(p, skin, 35);
    full_tone(p);
    return {head, skin};
}

void nils_face_common(Portrait& p, const Head& h) {
    orvan_nostrils(p, h.skin, 35);
    p.line(22, 10, 23, 13, GINGER + 2); p.line(33, 9, 34, 12, GINGER + 2); p.line(26, 10, 27, 14, GINGER + 6);
}

void draw_nils_villain(Portrait& p) {
    villain_backdrop(p);
    face_tone(p, SKIN_PALE);
    neck(p, SKIN_PALE, 38, 54, 6);
    full_tone(p);
    // burglar's striped jersey: navy and white stripes
    int shirt = p.new_part();
    auto stripes = [](int, int y) { return (y / 3) % 2 == 0; };
    p.ellipse(shirt, NIGHT, 30, 83, 33, 32, {30, 74, 33, 30, 70, 150});
    p.tone(5, 7);
    p.ellipse(shirt, GREY, 30, 83, 33, 32, {30, 74, 33, 30, 200, 120}, stripes);
    full_tone(p);
    Head h = nils_head(p, true);
    // a knife raised in his fist
    int sleeve = p.new_part();
    p.capsule(sleeve, NIGHT, 58, 78, 50, 65, 7, {54, 70, 9, 12, 70, 150});
    p.tone(5, 7);
    p.capsule(sleeve, GREY, 58, 78, 50, 65, 7, {54, 70, 9, 12, 190, 120}, stripes);
    full_tone(p);
    int blade = p.new_part();
    p.poly(blade, GREY, {{47, 52}, {53, 52}, {53, 33}, {50, 24}, {47, 33}}, {49, 38, 4, 14, 175, 150});
    int guard = p.new_part();
    p.poly(guard, GOLD, {{43, 51}, {57, 51}, {57, 54}, {43, 54}}, {50, 52, 7, 3, 150, 120});
    face_tone(p, SKIN_PALE);
    fist(p, SKIN_PALE, 50, 59, 6, 6);
    full_tone(p);
    p.resolve();
    nils_face_common(p, h);
    p.line(50, 27, 50, 50, GREY + 7);                               // the blade's edge catches the light
    finger_creases(p, SKIN_PALE, 46, 53, 57, 2, 3);
    // eye patch on a strap
    p.line(18, 21, 33, 26, kCoolOutline); p.line(39, 27, 45, 31, kCoolOutline);
    for (int y = 25; y <= 31; ++y)
        for (int x = 32; x <= 39; ++x) {
            int dx = 2 * x + 1 - 72, dy = 2 * y + 1 - 56;
            if (dx * dx * 49 + dy * dy * 64 <= 64 * 49) p.px(x, y, y == 25 || x == 33 ? GREY + 2 : kCoolOutline);
        }
    eye(p, 22, 27, GREEN + 3, false, GINGER + 0);
    p.line(20, 23, 27, 26, GINGER + 0); p.line(20, 24, 27, 27, GINGER + 0);   // scowling brow
    p.line(20, 30, 24, 38, ROSE + 1);                                        // scar with stitches
    p.px(21, 33, ROSE + 1); p.px(23, 32, ROSE + 1); p.px(22, 36, ROSE + 1); p.px(24, 35, ROSE + 1);
    stubble(p, h.part, h.skin, 38, 46);
    snarl(p, 40, 4, SKIN_PALE + 0);
}

void draw_nils_bystander(Portrait& p) {
    bystander_backdrop(p);
    // a red balloon floating behind him
    int balloon = p.new_part();
    p.ellipse(balloon, RED, 49, 14, 9, 11, {47, 12, 9, 11, 190, 130});
    p.poly(balloon, RED, {{47, 27}, {51, 27}, {49, 25}}, flat(120));
    neck(p, SKIN_PALE, 38, 54, 6);
    // a green checked shirt with a white collar
    int shirt = p.new_part();
    p.ellipse(shirt, GREEN, 30, 83, 33, 32, {30, 74, 33, 30, 150, 130});
    p.ellipse(shirt, GREEN, 30, 83, 33, 32, {30, 74, 33, 30, 90, 130},
              [](int x, int y) { return x % 6 == 0 || y % 6 == 0; });
    Head h = nils_head(p, false);
    int collar = p.new_part();
    p.poly(collar, GREY, {{21, 50}, {29, 52}, {25, 58}}, {25, 52, 5, 5, 220, 60});
    p.poly(collar, GREY, {{39, 50}, {31, 52}, {35, 58}}, {35, 52, 5, 5, 200, 60});
    int hand = p.new_part();
    p.ellipse(hand, SKIN_PALE, 50, 66, 5, 5, {49, 65, 6, 6, 145, 130});
    p.resolve();
    nils_face_common(p, h);
    for (int y = 27; y < 62; ++y) p.px(49 + ((y / 4) % 2), y, GREY + 2);   // balloon string
    p.px(45, 9, RED + 7); p.px(44, 10, RED + 7); p.px(44, 11, RED + 6);     // balloon shine
    finger_creases(p, SKIN_PALE, 47, 53, 64, 2, 2);
    eyes(p, 22, 27, GREEN + 3, GINGER + 0);
    arched_brows(p, 21, 24, 6, GINGER + 1);
    freckles(p, 31, GINGER + 3);
    smile(p, 41, 5, true, SKIN_PALE + 1, SKIN_PALE + 4);
    rosy_cheeks(p, 19, 35);
}

// ================================================================================
// Garth Orvan (slot 3): Nils's elder brother. Broad square head, ginger flat-top,
// full ginger beard, the Orvan nose, a scar through the brow, a shotgun.
// ================================================================================

void draw_garth_villain(Portrait& p) {
    const int skin = SKIN_PALE;
    villain_backdrop(p);
    face_tone(p, skin);
    neck(p, skin, 38, 50, 8);
    // dark brown leather jacket over a dark green jersey
    p.tone(0, 3);
    torso(p, BROWN, 50, 35, 40);
    dark_tone(p);
    int jersey = p.new_part();
    p.poly(jersey, GREEN, {{22, 46}, {38, 46}, {34, 75}, {26, 75}}, {30, 55, 8, 20, 60, 80});
    face_tone(p, skin);
    ears(p, skin, 14, 29, 4);
    int head = p.new_part();
    Shade hs{30, 27, 17, 17, 125, 125};
    p.ellipse(head, skin, 30, 26, 16, 14, hs);
    p.poly(head, skin, {{14, 26}, {46, 26}, {46, 38}, {40, 46}, {20, 46}, {14, 38}}, hs);
    p.tone(4, 5);                                 // ginger hair and beard at levels 26-33
    int hair = p.new_part();
    p.poly(hair, GINGER, {{15, 23}, {15, 12}, {19, 8}, {41, 8}, {45, 12}, {45, 23}, {43, 17}, {17, 17}},
           {28, 12, 17, 8, 145, 140});
    int beard = p.new_part();
    Shade bs{28, 40, 17, 14, 130, 130};
    p.poly(beard, GINGER, {{14, 30}, {17, 30}, {19, 37}, {24, 40}, {36, 40}, {41, 37}, {43, 30}, {46, 30},
                           {46, 41}, {40, 50}, {30, 53}, {20, 50}, {14, 41}}, bs);
    p.poly(beard, GINGER, {{22, 40}, {25, 37}, {30, 36}, {35, 37}, {38, 40}, {35, 41}, {25, 41}}, bs);
    face_tone(p, skin);
    orvan_nose(p, skin, 33);
    full_tone(p);
    // a pump shotgun held across the chest
    int stock = p.new_part();
    p.poly(stock, WOOD, {{0, 75}, {0, 62}, {8, 59}, {19, 62}, {21, 69}, {10, 75}}, {9, 64, 11, 8, 140, 130});
    int barrel = p.new_part();
    p.capsule(barrel, GREY, 18, 64, 58, 36, 2, {38, 49, 22, 16, 60, 170});
    p.capsule(barrel, GREY, 58, 36, 58, 36, 3, {58, 36, 3, 3, 70, 150});
    int pump = p.new_part();
    p.capsule(pump, WOOD, 33, 55, 45, 47, 3, {39, 50, 7, 5, 150, 130});
    face_tone(p, skin);
    fist(p, skin, 44, 49, 5, 5);
    fist(p, skin, 20, 66, 5, 5);
    full_tone(p);
    p.resolve();
    orvan_nostrils(p, skin, 33);
    eyes(p, 21, 26, GREY + 4, GINGER + 0);
    brows(p, 19, 22, 9, 3, GINGER + 0);
    p.hline(19, 27, 21, GINGER + 1);
    p.line(23, 18, 27, 33, ROSE + 2);                                // scar through the brow
    p.px(22, 21, ROSE + 2); p.px(26, 24, ROSE + 2); p.px(24, 27, ROSE + 2);
    p.hline(26, 33, 42, kWarmOutline);                                 // a grim mouth in the beard
    p.hline(27, 32, 43, RED + 2);
    p.px(25, 43, kWarmOutline); p.px(34, 43, kWarmOutline);
    for (int i = 0; i < 6; ++i) p.px(17 + i * 5, 46 + (i % 2), GINGER + 2);   // beard texture
    for (int i = 0; i < 5; ++i) p.px(20 + i * 5, 49 - (i % 2), GINGER + 2);
    p.line(23, 14, 37, 14, GINGER + 6);                                // flat-top bristle
    p.line(20, 11, 40, 11, GINGER + 5);
    p.line(24, 59, 56, 37, GREY + 6);                                 // barrel glint
    p.px(58, 35, kBlack); p.px(59, 35, kBlack); p.px(58, 36, kBlack);
    finger_creases(p, skin, 41, 47, 48, 2, 2);
}

// ================================================================================
// Rosalind Faveux (slot 2): oval face, platinum waves, red lips, cat-eye liner,
// a chrome pistol in a black evening glove.
// ================================================================================

void draw_rosalind_villain(Portrait& p) {
    const int skin = SKIN_TAN;
    villain_backdrop(p);
    p.tone(6, 7);                                 // platinum hair, levels 52-58
    int back_hair = p.new_part();
    p.ellipse(back_hair, GOLD, 30, 32, 20, 26, {30, 26, 21, 26, 135, 130},
              [](int x, int y) { return y < 57 + ((x / 3) % 2) * 2; });
    face_tone(p, skin);
    neck(p, skin, 38, 57, 4);
    // bare shoulders and a plum evening dress
    torso(p, skin, 54, 30, 140);
    p.tone(0, 2);
    int dress = p.new_part();
    p.ellipse(dress, PURPLE, 30, 84, 30, 32, {30, 76, 30, 30, -15, 150},
              [](int x, int y) { int d = x < 30 ? 29 - x : x - 30; return y >= 63 + (d < 4 ? 2 : 0) - (d > 18 ? 2 : 0); });
    face_tone(p, skin);
    int head = p.new_part();
    Shade hs{30, 27, 14, 17, 135, 125};
    p.ellipse(head, skin, 30, 26, 12, 14, hs);
    p.poly(head, skin, {{18, 27}, {42, 27}, {40, 36}, {33, 43}, {27, 43}, {20, 36}}, hs);
    p.tone(6, 7);
    int fringe = p.new_part();
    p.poly(fringe, GOLD, {{17, 32}, {16, 18}, {21, 11}, {30, 8}, {38, 10}, {44, 17}, {44, 30}, {42, 22},
                          {38, 17}, {32, 16}, {26, 18}, {21, 23}, {19, 32}},
           {28, 14, 17, 13, 175, 130});
    // a chrome pistol, levelled across her from her gloved right hand
    dark_tone(p);
    int glove = p.new_part();
    p.capsule(glove, GREY, 61, 80, 52, 64, 6, {56, 70, 7, 12, -20, 120});
    full_tone(p);
    int gun = p.new_part();
    Shade chrome{42, 53, 12, 4, 120, 170};
    p.poly(gun, GREY, {{28, 51}, {53, 51}, {53, 56}, {28, 56}}, chrome);         // slide
    p.poly(gun, GREY, {{29, 49}, {31, 49}, {31, 51}, {29, 51}}, chrome);         // sight
    p.poly(gun, GREY, {{40, 56}, {53, 56}, {53, 58}, {40, 58}}, chrome);         // frame
    p.poly(gun, GREY, {{46, 58}, {53, 58}, {55, 67}, {48, 67}}, {50, 62, 4, 5, 70, 120});   // grip
    p.ellipse(gun, GREY, 43, 59, 3, 3, chrome,
              [](int x, int y) { int dx = 2 * x + 1 - 86, dy = 2 * y + 1 - 118; return y > 57 && dx * dx + dy * dy > 8; });
    dark_tone(p);
    fist(p, GREY, 51, 62, 5, 5, 0);
    full_tone(p);
    p.resolve();
    // waves in the hair
    p.line(20, 17, 24, 13, GOLD + 7); p.line(30, 11, 36, 12, GOLD + 7);
    p.line(15, 40, 17, 46, GOLD + 3); p.line(43, 40, 42, 47, GOLD + 3); p.line(13, 50, 16, 55, GOLD + 3);
    p.line(48, 18, 49, 24, GOLD + 3); p.line(46, 30, 47, 37, GOLD + 3);
    p.hline(30, 51, 52, GREY + 7);                                    // chrome glint
    p.px(28, 53, kBlack); p.px(28, 54, kBlack);                        // muzzle
    for (int x = 42; x <= 50; x += 2) p.px(x, 54, GREY + 3);          // slide serrations
    // cat-eye liner, green eyes, sharply angled brows
    eyes(p, 22, 25, GREEN + 4, kBlack);
    p.px(21, 24, kBlack); p.px(20, 23, kBlack); p.px(38, 24, kBlack); p.px(39, 23, kBlack);
    p.hline(22, 25, 27, skin + 3); p.hline(34, 37, 27, skin + 3);
    p.line(20, 20, 27, 22, BROWN + 1); p.line(39, 20, 32, 22, BROWN + 1);
    // nose, red lips with a smirk, beauty mark
    p.px(31, 29, skin + 3); p.px(31, 30, skin + 3); p.px(31, 31, skin + 3);
    p.px(29, 33, skin + 2); p.px(32, 33, skin + 2); p.px(30, 33, skin + 3); p.px(31, 33, skin + 3);
    p.hline(27, 33, 37, RED + 2); p.px(34, 36, RED + 2);
    p.hline(27, 32, 38, RED + 4); p.hline(28, 31, 39, RED + 5);
    p.px(36, 35, kBlack);
    for (int x = 24; x <= 36; x += 2) p.px(x, 57 + ((x - 24) * (36 - x)) / 24, GREY + 7);   // pearls
}

// ================================================================================
// Ulf Pettigrove (slot 5): tan round face, brown curls, round glasses, a bouquet.
// ================================================================================

void draw_ulf_bystander(Portrait& p) {
    const int skin = SKIN_TAN;
    bystander_backdrop(p);
    neck(p, skin, 38, 54, 5);
    // a sky-blue shirt with red braces
    torso(p, BLUE, 52, 33, 170);
    int braces = p.new_part();
    p.poly(braces, RED, {{18, 55}, {22, 53}, {24, 75}, {20, 75}}, flat(150));
    p.poly(braces, RED, {{42, 55}, {38, 53}, {36, 75}, {40, 75}}, flat(120));
    int collar = p.new_part();
    p.poly(collar, GREY, {{22, 50}, {30, 53}, {26, 58}}, {26, 52, 5, 5, 225, 60});
    p.poly(collar, GREY, {{38, 50}, {30, 53}, {34, 58}}, {34, 52, 5, 5, 205, 60});
    ears(p, skin, 17, 30, 4);
    int head = p.new_part();
    Shade hs{30, 28, 15, 17, 135, 125};
    p.ellipse(head, skin, 30, 28, 13, 15, hs);
    p.ellipse(head, skin, 30, 32, 12, 12, hs);
    int hair = p.new_part();
    Shade hairs{28, 15, 17, 12, 150, 150};
    const int curls[][2] = {{18, 24}, {17, 18}, {20, 12}, {26, 9}, {33, 9}, {39, 12}, {42, 18}, {42, 24}};
    for (const auto& c : curls) p.ellipse(hair, BROWN, c[0], c[1], 4, 4, hairs);
    p.ellipse(hair, BROWN, 30, 17, 12, 8, hairs, [](int, int y) { return y < 19; });
    // a bouquet in a paper cone
    int cone = p.new_part();
    p.poly(cone, ROSE, {{3, 52}, {23, 50}, {15, 75}, {10, 75}}, {12, 58, 10, 14, 200, 90});
    int stems = p.new_part();
    p.capsule(stems, GREEN, 8, 52, 4, 44, 1, flat(120));
    p.capsule(stems, GREEN, 15, 51, 20, 43, 1, flat(110));
    p.ellipse(stems, GREEN, 4, 50, 3, 2, {4, 50, 3, 2, 150, 100});
    p.ellipse(stems, GREEN, 20, 49, 3, 2, {20, 49, 3, 2, 130, 100});
    const struct { int x, y, ramp; } blooms[] = {
        {7, 44, RED}, {13, 41, GOLD}, {19, 44, ROSE}, {10, 49, PURPLE}, {16, 48, RED}, {4, 40, GOLD}};
    for (const auto& b : blooms) {
        int part = p.new_part();
        p.ellipse(part, b.ramp, b.x, b.y, 3, 3, {b.x - 1, b.y - 1, 4, 4, 170, 140});
    }
    fist(p, skin, 13, 66, 5, 5);
    p.resolve();
    for (const auto& b : blooms) p.px(b.x - 1, b.y - 1, b.ramp == GOLD ? BROWN + 2 : GOLD + 7);  // flower hearts
    finger_creases(p, skin, 10, 16, 64, 2, 2);
    // curls
    for (const auto& c : curls) { p.px(c[0] - 1, c[1] - 1, BROWN + 7); p.px(c[0] + 1, c[1] + 1, BROWN + 2); }
    eyes(p, 22, 27, BROWN + 3, BROWN + 0);
    ring(p, 24, 28, 4, GREY + 1);
    ring(p, 36, 28, 4, GREY + 1);
    p.hline(28, 31, 27, GREY + 1);
    p.px(21, 26, GREY + 7); p.px(33, 26, GREY + 7);                    // lens glints
    arched_brows(p, 21, 22, 6, BROWN + 1);
    p.px(31, 31, skin + 3); p.px(31, 32, skin + 3); p.px(31, 33, skin + 3);
    p.px(29, 35, skin + 2); p.px(32, 35, skin + 2); p.px(30, 35, skin + 3); p.px(31, 35, skin + 3);
    smile(p, 39, 5, true, skin + 0, skin + 4);
    rosy_cheeks(p, 19, 35);
}

// ================================================================================
// Benedikt Halloc (slot 6): dark skin, shining bald crown, white side hair and a
// white walrus moustache, tweed jacket with a carnation, an ice cream cone.
// ================================================================================

void draw_benedikt_bystander(Portrait& p) {
    const int skin = SKIN_DARK;
    bystander_backdrop(p);
    neck(p, skin, 40, 54, 6);
    // tweed jacket, white shirt, green tie
    torso(p, WOOD, 52, 33, 130);
    int shirt = p.new_part();
    p.poly(shirt, GREY, {{22, 48}, {38, 48}, {30, 70}}, {30, 52, 10, 20, 215, 60});
    int tie = p.new_part();
    p.poly(tie, GREEN, {{28, 53}, {32, 53}, {33, 63}, {30, 68}, {27, 63}}, {30, 58, 4, 8, 140, 120});
    int lapels = p.new_part();
    p.poly(lapels, WOOD, {{14, 56}, {22, 46}, {27, 56}, {30, 72}, {22, 75}}, {19, 58, 10, 20, 155, 120});
    p.poly(lapels, WOOD, {{46, 56}, {38, 46}, {33, 56}, {30, 72}, {38, 75}}, {41, 58, 10, 20, 120, 120});
    ears(p, skin, 16, 30, 4);
    int head = p.new_part();
    Shade hs{29, 25, 15, 17, 150, 140};
    p.ellipse(head, skin, 30, 26, 14, 16, hs);
    p.ellipse(head, skin, 30, 32, 13, 12, hs);
    int hair = p.new_part();
    p.ellipse(hair, GREY, 30, 27, 15, 14, {30, 24, 15, 12, 210, 60},
              [](int x, int y) { int d = x < 30 ? 29 - x : x - 30; return d >= 11 && y >= 20 && y < 33; });
    int tache = p.new_part();
    p.poly(tache, GREY, {{20, 38}, {24, 34}, {30, 35}, {36, 34}, {40, 38}, {37, 40}, {33, 38}, {30, 37},
                         {27, 38}, {23, 40}}, {30, 35, 10, 5, 215, 60});
    int flower = p.new_part();
    p.ellipse(flower, RED, 19, 59, 3, 3, {18, 58, 4, 4, 170, 140});
    // an ice cream cone
    int cone = p.new_part();
    p.poly(cone, GOLD, {{43, 47}, {56, 47}, {50, 66}, {49, 66}}, {48, 52, 7, 10, 150, 120});
    int scoop = p.new_part();
    p.ellipse(scoop, ROSE, 50, 44, 7, 5, {48, 42, 7, 6, 190, 130});
    p.ellipse(scoop, ROSE, 50, 48, 7, 2, flat(150));
    int cherry = p.new_part();
    p.ellipse(cherry, RED, 50, 38, 2, 2, {49, 37, 3, 3, 170, 140});
    fist(p, skin, 49, 66, 5, 5);
    p.resolve();
    for (int k = 0; k < 4; ++k) {                                      // waffle pattern
        p.line(45 + k * 3, 50, 49 + k, 62, GOLD + 2);
    }
    p.px(51, 35, GREEN + 2); p.px(52, 34, GREEN + 2);                  // cherry stalk
    p.px(48, 41, ROSE + 7); p.px(47, 42, ROSE + 7);
    finger_creases(p, skin, 46, 52, 64, 2, 2);
    p.hline(23, 27, 14, skin + 7); p.hline(22, 25, 15, skin + 6);     // the shine on his crown
    eyes(p, 22, 27, BROWN + 2, kBlack);
    p.hline(20, 27, 24, GREY + 7); p.hline(21, 26, 23, GREY + 6);     // bushy white brows
    p.hline(32, 39, 24, GREY + 7); p.hline(33, 38, 23, GREY + 6);
    p.px(31, 30, skin + 2); p.px(31, 31, skin + 2); p.px(29, 29, skin + 6); p.px(29, 30, skin + 6);
    p.px(28, 33, skin + 1); p.px(31, 33, skin + 1);
    p.hline(26, 33, 41, skin + 0);                                     // a smile under the moustache
    p.hline(27, 32, 42, GREY + 7);
    p.px(25, 40, skin + 0); p.px(34, 40, skin + 0);
    p.hline(28, 31, 43, skin + 1);
    p.px(19, 59, GOLD + 6);
}

// ---- the sheet ------------------------------------------------------------------------

struct Role {
    void (*draw)(Portrait&);
    const char* first_name;
};

const Role kRoles[8] = {
    {draw_tobias_villain, "TOBIAS"},  {draw_nils_villain, "NILS"},
    {draw_rosalind_villain, "ROSALIND"}, {draw_garth_villain, "GARTH"},
    {draw_tobias_bystander, "TOBIAS"}, {draw_ulf_bystander, "ULF"},
    {draw_benedikt_bystander, "BENEDIKT"}, {draw_nils_bystander, "NILS"},
};

// A crosshair for villains; the same crosshair struck through for bystanders.
void sheet_mark(Image& img, int x, int y, bool villain) {
    int c = villain ? RED + 7 : MINT + 6;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            int d2 = dx * dx + dy * dy;
            if (d2 >= 20 && d2 <= 30) img.set(x + dx, y + dy, c);
        }
    img.hline(x - 7, x - 3, y, c); img.hline(x + 3, x + 7, y, c);
    img.vline(x, y - 7, y - 3, c); img.vline(x, y + 3, y + 7, c);
    if (villain) {
        img.set(x, y, GOLD + 7);
    } else {
        img.line(x - 6, y + 6, x + 6, y - 6, GREY + 7);
        img.line(x - 5, y + 6, x + 6, y - 5, GREY + 7);
    }
}

void sheet_word_vertical(Image& img, const std::string& word, int x, int y, int colour) {
    for (std::size_t i = 0; i < word.size(); ++i)
        draw_small_text(img, std::string(1, word[i]), x, y + static_cast<int>(i) * 9, colour, kBlack);
}

}  // namespace

Image make_character_sheet() {
    Image img;
    img.fill(0, 0, kWidth - 1, kHeight - 1, kInk);
    for (int slot = 0; slot < 8; ++slot) {
        int ox = 80 * (slot % 4), oy = 100 * (slot / 4);
        bool villain = slot < 4;
        Portrait p;
        kRoles[slot].draw(p);
        p.blit(img, ox, oy);
        // the name under the picture (rows 177-183 below: clear of the two-colour
        // display's prompt line, which starts at row 184), the mark beside it
        std::string name = kRoles[slot].first_name;
        draw_small_text(img, name, ox + 30 - text_width(name, 1, 1) / 2, oy + 77, villain ? RED + 7 : MINT + 6, kBlack);
        sheet_mark(img, ox + 70, oy + 9, villain);
        sheet_word_vertical(img, villain ? "SHOOT" : "SPARE", ox + 68, oy + 22, villain ? RED + 7 : MINT + 6);
    }
    return img;
}

}  // namespace art
