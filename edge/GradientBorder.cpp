/*
 * Zeroes the border cells of both planes in one scan and leaves interior cells untouched.
 */
#include "GradientBorder.h"

void ClearGradientBorder(float* const* MagnitudePlane, std::int32_t* const* DirectionPlane,
                         int Height, int Width) {
    for (int y = 0; y < Height; ++y) {
        // With Height 1 or 2 every row is whole, so both planes are cleared entirely.
        const bool wholeRow = (y == 0 || y == Height - 1);
        for (int x = 0; x < Width; ++x) {
            if (wholeRow || x == 0 || x == Width - 1) {
                MagnitudePlane[y][x] = 0.0f;
                DirectionPlane[y][x] = 0;
            }
        }
    }
}
