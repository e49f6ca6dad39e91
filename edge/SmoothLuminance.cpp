/*
 * Runs the smoothing kernel on each row with two rows above and below it.
 */
#include "SmoothLuminance.h"

#include "RowKernels.h"

void SmoothLuminance(const std::int32_t* const* GrayPlane, std::int32_t* const* EdgePlane,
                     int Height, int Width) {
    for (int i = 2; i < Height - 2; ++i)
        EdgeRows::Smooth(GrayPlane + (i - 2), Width, EdgePlane[i]);
}
