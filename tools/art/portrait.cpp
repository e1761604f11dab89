// The shaded portrait renderer: parts painted back to front with ellipsoid
// lighting from the upper left, then dithered into ramp shades and outlined.
#include "art.h"


namespace art {
namespace {
// Light direction, a unit vector scaled by 256: from the upper left, towards the viewer.
constexpr int kLightX = -115, kLightY = -154, kLightZ = 169;
}

int isqrt(long long v) {
    if (v <= 0) return 0;
    long long r = 0, bit = 1LL << 40;
    while (bit > v) bit >>= 2;
    while (bit) {
        if (v >= r + bit) { v -= r + bit; r = (r >> 1) + bit; } else { r >>= 1; }
        bit >>= 2;
    }
    return static_cast<int>(r);
}

int shade_lum(const Shade& s, int x, int y) {
    if (s.amp == 0 || s.rx <= 0 || s.ry <= 0) return s.base;
    long long nx = (2LL * x + 1 - 2LL * s.cx) * 256 / (2LL * s.rx);
    long long ny = (2LL * y + 1 - 2LL * s.cy) * 256 / (2LL * s.ry);
    long long r2 = nx * nx + ny * ny, nz = 0;
    if (r2 > 65536) {                      // outside the ellipsoid: a silhouette normal
        int len = isqrt(r2);
        nx = nx * 256 / len;
        ny = ny * 256 / len;
    } else {
        nz = isqrt(65536 - r2);
    }
    long long dot = (nx * kLightX + ny * kLightY + nz * kLightZ) / 256;
    return s.base + static_cast<int>(s.amp * dot / 256);
}

Portrait::Portrait()
    : ramp_(W * H, kSolid), lum_(W * H, 0), part_(W * H, 0), range_(W * H, 7), idx_(W * H, 0), outlined_{false} {}

void Portrait::set_lum(int x, int y, int ramp, int lum, int part) {
    if (!inside(x, y)) return;
    ramp_[y * W + x] = ramp;
    lum_[y * W + x] = lum;
    part_[y * W + x] = part;
    range_[y * W + x] = static_cast<std::uint8_t>(lo_ << 4 | hi_);
}

int Portrait::new_part(bool outlined) {
    outlined_.push_back(outlined);
    return static_cast<int>(outlined_.size()) - 1;
}

void Portrait::paint(int part, int ramp, const Shade& s, const Clip& clip,
                     const std::function<bool(int, int)>& cover) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (cover(x, y) && (!clip || clip(x, y))) set_lum(x, y, ramp, shade_lum(s, x, y), part);
}

// Ellipse centred on the pixel corner (cx, cy): symmetric about that corner.
void Portrait::ellipse(int part, int ramp, int cx, int cy, int rx, int ry, const Shade& s, const Clip& clip) {
    long long a = 2LL * rx, b = 2LL * ry;
    paint(part, ramp, s, clip, [&](int x, int y) {
        long long dx = 2LL * x + 1 - 2LL * cx, dy = 2LL * y + 1 - 2LL * cy;
        return dx * dx * b * b + dy * dy * a * a <= a * a * b * b;
    });
}

// Polygon with corners on pixel corners; a pixel is inside when its centre is.
void Portrait::poly(int part, int ramp, const std::vector<std::array<int, 2>>& pts, const Shade& s, const Clip& clip) {
    paint(part, ramp, s, clip, [&](int x, int y) {
        long long px = 2LL * x + 1, py = 2LL * y + 1;
        bool in = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            long long ax = 2LL * pts[i][0], ay = 2LL * pts[i][1], bx = 2LL * pts[j][0], by = 2LL * pts[j][1];
            if ((ay > py) == (by > py)) continue;
            // crossing x = ax + (py - ay) * (bx - ax) / (by - ay); compare without dividing
            long long lhs = (px - ax) * (by - ay), rhs = (py - ay) * (bx - ax);
            if (by - ay > 0 ? lhs < rhs : lhs > rhs) in = !in;
        }
        return in;
    });
}

// All pixels whose centre lies within r of the segment (x0,y0)-(x1,y1).
void Portrait::capsule(int part, int ramp, int x0, int y0, int x1, int y1, int r, const Shade& s, const Clip& clip) {
    paint(part, ramp, s, clip, [&](int x, int y) {
        long long px = 2LL * x + 1 - 2LL * x0, py = 2LL * y + 1 - 2LL * y0;
        long long vx = 2LL * (x1 - x0), vy = 2LL * (y1 - y0), rr = 4LL * r * r;
        long long len2 = vx * vx + vy * vy, t = px * vx + py * vy;
        if (len2 == 0 || t <= 0) return px * px + py * py <= rr;
        if (t >= len2) {
            long long qx = px - vx, qy = py - vy;
            return qx * qx + qy * qy <= rr;
        }
        long long cross = px * vy - py * vx;
        return cross * cross <= rr * len2;
    });
}

void Portrait::resolve() {
    std::vector<int> shade(W * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int i = y * W + x;
            if (ramp_[i] >= kSolid) continue;
            int l = lum_[i] < 0 ? 0 : (lum_[i] > 255 ? 255 : lum_[i]);
            int lo = range_[i] >> 4, hi = range_[i] & 15;
            // 2 (hi - lo) + 1 steps from shade lo to shade hi: shades and checkers between
            int s2 = 2 * lo + (l * 2 * (hi - lo) + 127) / 255;
            int s = s2 / 2 + ((s2 & 1) && ((x + y) & 1) ? 1 : 0);
            shade[i] = s > 7 ? 7 : s;
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int i = y * W + x, p = part_[i], r = ramp_[i];
            int s = shade[i];
            bool edge_bg = false, edge_part = false, same_ramp = true;
            if (p > 0 && outlined_[p]) {
                const int nb[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& d : nb) {
                    int nx = x + d[0], ny = y + d[1];
                    if (!inside(nx, ny)) continue;
                    int q = part_[ny * W + nx];
                    if (q == 0) edge_bg = true;
                    else if (q < p) {
                        edge_part = true;
                        if (ramp_[ny * W + nx] != r) same_ramp = false;
                    }
                }
            }
            if (r >= kSolid) {
                idx_[i] = static_cast<std::uint8_t>(edge_bg ? kCoolOutline : r - kSolid);
            } else if (edge_bg) {
                idx_[i] = static_cast<std::uint8_t>(r);
            } else {
                bool toned = range_[i] != 7;
                if (edge_part && toned && !same_ramp) {
                    s = 0;                   // a toned part is outlined like against the backdrop
                } else if (edge_part) {
                    int d = same_ramp ? 1 : 2;
                    s = s > d ? s - d : 0;
                }
                idx_[i] = static_cast<std::uint8_t>(r + s);
            }
        }
}

void Portrait::blit(Image& img, int ox, int oy) const {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) img.set(ox + x, oy + y, idx_[y * W + x]);
}

}  // namespace art
