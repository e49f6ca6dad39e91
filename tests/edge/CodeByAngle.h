// The direction code of a gradient by its angle, as the gradient stage is
// defined, written out for the tests independently of the pass: degrees with
// the divisor 3.14159, rounded to single precision, placed by strict
// comparisons.
#pragma once

#include <cmath>
#include <cstdint>

// The code, or -1 for an angle on a boundary, where the formula gives none.
inline std::int32_t CodeByAngle(std::int32_t gx, std::int32_t gy) {
    if (gx == 0 && gy == 0)
        return 0;
    const auto a = static_cast<float>(std::atan2(static_cast<double>(gx), static_cast<double>(gy)) *
                                      (1 / 3.14159) * 180);
    if ((a > -22.5f && a < 22.5f) || a > 157.5f || a < -157.5f)
        return 0;
    if ((a > 22.5f && a < 67.5f) || (a > -157.5f && a < -112.5f))
        return 45;
    if ((a > 67.5f && a < 112.5f) || (a > -112.5f && a < -67.5f))
        return 90;
    if ((a > 112.5f && a < 157.5f) || (a > -67.5f && a < -22.5f))
        return 135;
    return -1;
}
