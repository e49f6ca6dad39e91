// The four working planes of one detection pass.
#pragma once

#include "PlaneMemory.h"

#include <cstdint>

namespace Edge {

// The row arrays of the four planes of one pass and their size.
struct TPassPlanes {
    std::int32_t* const* GrayPlane;
    std::int32_t* const* EdgePlane;
    std::int32_t* const* DirectionPlane;
    float* const* MagnitudePlane;
    int Height;
    int Width;
};

// Owns GrayPlane, EdgePlane, DirectionPlane and MagnitudePlane: each an array
// of height row addresses, each row a separate block of width 4-byte cells.
// Cells are left as the memory held them.
class TPlanes {
public:
    // Allocates GrayPlane, EdgePlane, DirectionPlane, MagnitudePlane in that
    // order, each its row array first and then rows 0 to height - 1. Throws
    // EOutOfMemory, after releasing whatever it had obtained, when a block
    // cannot be had.
    TPlanes(int height, int width, TPlaneMemory& memory = SystemPlaneMemory());
    ~TPlanes();
    TPlanes(const TPlanes&) = delete;
    TPlanes& operator=(const TPlanes&) = delete;

    std::int32_t* const* GrayPlane() const noexcept { return GrayAllocation.Rows; }
    std::int32_t* const* EdgePlane() const noexcept { return EdgeAllocation.Rows; }
    std::int32_t* const* DirectionPlane() const noexcept { return DirectionAllocation.Rows; }
    float* const* MagnitudePlane() const noexcept { return MagnitudeAllocation.Rows; }
    TPassPlanes PassPlanes() const noexcept {
        return {GrayAllocation.Rows,
                EdgeAllocation.Rows,
                DirectionAllocation.Rows,
                MagnitudeAllocation.Rows,
                Height,
                Width};
    }

private:
    template <typename T>
    struct TPlane {
        T** Rows = nullptr;
        int AllocatedRows = 0;
    };

    template <typename T>
    void Allocate(TPlane<T>& plane);
    template <typename T>
    void ReleaseRow(TPlane<T>& plane, int y) noexcept;
    template <typename T>
    void ReleaseRowArray(TPlane<T>& plane) noexcept;
    void ReleaseAll() noexcept;

    int Height;
    int Width;
    TPlaneMemory& Memory;
    TPlane<std::int32_t> GrayAllocation;
    TPlane<std::int32_t> EdgeAllocation;
    TPlane<std::int32_t> DirectionAllocation;
    TPlane<float> MagnitudeAllocation;
};

} // namespace Edge
