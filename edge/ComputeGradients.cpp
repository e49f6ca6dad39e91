/*
 * Runs the row kernel over rows 1 to Height - 2, passing source rows from the one above; heights
 * below 3 do nothing.
 */
#include "ComputeGradients.h"

#include "RowKernels.h"

void ComputeGradients(const std::int32_t* const* EdgePlane, float* const* MagnitudePlane,
                      std::int32_t* const* DirectionPlane, int Height, int Width) {
    for (int i = 1; i < Height - 1; ++i)
        EdgeRows::Gradient(EdgePlane + (i - 1), Width, MagnitudePlane[i], DirectionPlane[i],
                           nullptr);
}
