#include "ComputeGradients.h"
#include "ReferenceStages.h"

#include <cmath>

namespace {

// Degrees as this detector defines them: the divisor is 3.14159, not pi, and
// the product is rounded to single precision only at the end.
float GradientAngle(std::int32_t Gx, std::int32_t Gy) {
    return static_cast<float>(std::atan2(static_cast<double>(Gx), static_cast<double>(Gy)) *
                              (1 / 3.14159) * 180);
}

std::int32_t DirectionCode(float a) {
    if ((a > -22.5f && a < 22.5f) || a > 157.5f || a < -157.5f)
        return 0;
    if ((a > 22.5f && a < 67.5f) || (a > -157.5f && a < -112.5f))
        return 45;
    if ((a > 67.5f && a < 112.5f) || (a > -112.5f && a < -67.5f))
        return 90;
    if ((a > 112.5f && a < 157.5f) || (a > -67.5f && a < -22.5f))
        return 135;
    // No gradient of the possible range lands on a boundary.
    return 0;
}

} // namespace

namespace Reference {

void ComputeGradients(const std::int32_t* const* EdgePlane, float* const* MagnitudePlane,
                      std::int32_t* const* DirectionPlane, int Height, int Width) {
    for (int i = 1; i < Height - 1; ++i) {
        for (int j = 1; j < Width - 1; ++j) {
            std::int32_t Gx = 0;
            std::int32_t Gy = 0;
            for (int m = -1; m <= 1; ++m) {
                for (int n = -1; n <= 1; ++n) {
                    Gx += GxMask[m + 1][n + 1] * EdgePlane[i + m][j + n];
                    Gy += GyMask[m + 1][n + 1] * EdgePlane[i + m][j + n];
                }
            }
            MagnitudePlane[i][j] =
                static_cast<float>(std::sqrt(static_cast<double>(Gx * Gx + Gy * Gy)));
            // A flat pixel has no direction; it is given code 0.
            DirectionPlane[i][j] = (Gx == 0 && Gy == 0) ? 0 : DirectionCode(GradientAngle(Gx, Gy));
        }
    }
}

} // namespace Reference
