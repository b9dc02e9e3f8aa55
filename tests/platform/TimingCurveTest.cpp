#include "platform/Layer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Curve {
    Timing timing;
    double x1, y1, x2, y2;
};

constexpr Curve kCurves[] = {{Timing::EaseIn, 0.42, 0, 1, 1},
                             {Timing::EaseOut, 0, 0, 0.58, 1},
                             {Timing::EaseInEaseOut, 0.42, 0, 0.58, 1},
                             {Timing::Default, 0.25, 0.1, 0.25, 1}};

double bezier(double p1, double p2, double s) {
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

// Thirty halvings of [0, 1] on x(s), each worked out.
double halved(const Curve& c, double x) {
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 30; ++i) {
        s = (lo + hi) / 2;
        (bezier(c.x1, c.x2, s) < x ? lo : hi) = s;
    }
    return bezier(c.y1, c.y2, s);
}

}  // namespace

// The curve works out x(s) at few midpoints; it must still end on the bit
// where the halvings end, also for an x right at a midpoint's x(s), where a
// step's way turns on the last bit, and near the flat ends.
TEST(TimingCurve, EndsExactlyWhereThirtyHalvingsEnd) {
    for (const Curve& c : kCurves) {
        std::vector<double> xs;
        for (int i = 1; i < 4000; ++i) xs.push_back(i / 4000.0);
        for (int level = 1; level <= 30; ++level) {
            for (int k = 0; k < 40; ++k) {
                const double cells = std::ldexp(1.0, level);
                const double m = (2 * std::fmod(k * 7919.0, cells / 2) + 1) / cells;
                const double at = bezier(c.x1, c.x2, m);
                xs.insert(xs.end(), {at, std::nextafter(at, 0.0), std::nextafter(at, 1.0)});
            }
        }
        for (int e = 1; e < 53; ++e)
            xs.insert(xs.end(), {std::ldexp(1.0, -e), 1 - std::ldexp(1.0, -e)});
        for (double x : xs) {
            if (x <= 0 || x >= 1) continue;
            ASSERT_EQ(timingCurve(c.timing, x), halved(c, x)) << int(c.timing) << " at " << x;
        }
    }
}
