// The shared palette of all.bmp and screen.bmp: eight fixed colours, fifteen
// eight-shade ramps, and the complement of every one of them in the upper half.
#include "art.h"

namespace art {
namespace {

struct RampDef {
    int base;
    Rgb dark, mid, light;   // shades 0, 4 and 7; the others are interpolated
};

// Shade s of a ramp: dark -> mid over shades 0-4, mid -> light over 4-7.
Rgb ramp_shade(const RampDef& d, int s) {
    auto mix = [](int a, int b, int num, int den) { return a + (b - a) * num / den; };
    if (s <= 4)
        return {mix(d.dark.r, d.mid.r, s, 4), mix(d.dark.g, d.mid.g, s, 4), mix(d.dark.b, d.mid.b, s, 4)};
    return {mix(d.mid.r, d.light.r, s - 4, 3), mix(d.mid.g, d.light.g, s - 4, 3), mix(d.mid.b, d.light.b, s - 4, 3)};
}

const RampDef kRamps[] = {
    {GREY,      {4, 4, 5},    {30, 30, 32}, {60, 60, 62}},
    {SKIN_PALE, {16, 7, 5},   {52, 36, 28}, {63, 54, 46}},
    {SKIN_TAN,  {14, 7, 3},   {46, 30, 17}, {61, 47, 32}},
    {SKIN_DARK, {7, 3, 2},    {30, 17, 10}, {50, 35, 24}},
    {GINGER,    {16, 4, 1},   {50, 20, 5},  {63, 46, 22}},
    {BROWN,     {6, 3, 2},    {24, 14, 7},  {46, 33, 20}},
    {GOLD,      {18, 11, 2},  {52, 42, 12}, {63, 62, 42}},
    {RED,       {12, 1, 1},   {46, 6, 5},   {63, 38, 30}},
    {GREEN,     {2, 9, 3},    {18, 40, 16}, {46, 62, 40}},
    {BLUE,      {2, 4, 14},   {16, 30, 54}, {44, 55, 63}},
    {PURPLE,    {7, 2, 11},   {32, 10, 42}, {57, 42, 62}},
    {WOOD,      {11, 5, 2},   {38, 21, 9},  {59, 44, 24}},
    {NIGHT,     {1, 2, 6},    {8, 10, 23},  {28, 34, 50}},
    {MINT,      {2, 10, 10},  {22, 44, 42}, {50, 63, 59}},
    {ROSE,      {18, 4, 9},   {56, 24, 38}, {63, 51, 57}},
};

}  // namespace

Palette make_palette() {
    Palette p{};
    p[kBlack] = {0, 0, 0};
    p[kInk] = {3, 3, 8};
    p[kPrompt] = {63, 58, 22};
    p[kDeep] = {6, 7, 14};
    p[kDim] = {14, 15, 22};
    p[kCreditDark] = {5, 4, 3};
    p[kWarmOutline] = {8, 4, 4};
    p[kCoolOutline] = {3, 4, 8};
    for (const RampDef& d : kRamps)
        for (int s = 0; s < 8; ++s) p[d.base + s] = ramp_shade(d, s);
    // Nudged by one step so that they stay in the two-colour band of their
    // neighbours: villains' faces use pale skin 4-6 (levels 39-48), their brick
    // walls red 3-5 (levels 13-24).
    p[SKIN_PALE + 6] = {59, 47, 39};
    p[RED + 5] = {51, 15, 13};
    for (int c = 0; c < 128; ++c) p[255 - c] = {63 - p[c].r, 63 - p[c].g, 63 - p[c].b};
    return p;
}

int brightness_level(const Rgb& c) { return c.r * 30 / 100 + c.g * 59 / 100 + c.b * 11 / 100; }

}  // namespace art
