// The pixel walk of a straight line, shared by the kit's `line` and the
// library's `Line_Xor` so that both visit exactly the same pixels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace pc {

// Calls visit(x, y) once for every pixel of the line from (x1, y1) to
// (x2, y2), both ends included, with the midpoint decision of the original
// library: the end points are put in order along the major axis first, so a
// line and its reverse visit the same pixels.  Intermediate values are kept
// in 32 bits; the positions handed on are 16-bit as the callers take them.
template <typename Visit>
void walk_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Visit visit)
{
    int ax = x1, ay = y1, bx = x2, by = y2;
    const int dx = std::abs(bx - ax);
    const int dy = std::abs(by - ay);
    const bool x_major = dy <= dx;
    // Walk along the major axis: `u` is the major coordinate, `v` the minor.
    int u1 = x_major ? ax : ay, v1 = x_major ? ay : ax;
    int u2 = x_major ? bx : by, v2 = x_major ? by : bx;
    if (u2 < u1) {
        std::swap(u1, u2);
        std::swap(v1, v2);
    }
    const int du = x_major ? dx : dy;
    const int dv = x_major ? dy : dx;
    const int vincr = v2 > v1 ? 1 : -1;
    int d = 2 * dv - du;
    const int e_incr = 2 * dv;
    const int ne_incr = 2 * (dv - du);
    auto put = [&](int u, int v) {
        if (x_major) {
            visit(static_cast<std::int16_t>(u), static_cast<std::int16_t>(v));
        } else {
            visit(static_cast<std::int16_t>(v), static_cast<std::int16_t>(u));
        }
    };
    put(u1, v1);
    while (u1 < u2) {
        ++u1;
        if (d < 0) {
            d += e_incr;
        } else {
            d += ne_incr;
            v1 += vincr;
        }
        put(u1, v1);
    }
}

} // namespace pc
