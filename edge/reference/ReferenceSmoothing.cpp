/*
 * Each output pixel is the weighted sum of its 5 by 5 grey neighbourhood, divided as integers; the
 * two outermost rows and columns on each side stay unwritten.
 */
#include "ReferenceStages.h"
#include "SmoothLuminance.h"

namespace Reference {

void SmoothLuminance(const std::int32_t* const* GrayPlane, std::int32_t* const* EdgePlane,
                     int Height, int Width) {
    for (int i = 2; i < Height - 2; ++i) {
        for (int j = 2; j < Width - 2; ++j) {
            std::int32_t sum = 0;
            for (int m = -2; m <= 2; ++m)
                for (int n = -2; n <= 2; ++n)
                    sum += GaussianMask[m + 2][n + 2] * GrayPlane[i + m][j + n];
            EdgePlane[i][j] = sum / GaussianDivisor;
        }
    }
}

} // namespace Reference
