// The four working planes of one detection pass.
#pragma once

#include "PlaneMemory.h"

#include <cstdint>

// Owns GrayPlane, EdgePlane, DirectionPlane and MagnitudePlane: each an array
// of Height row addresses, each row a separate block of Width 4-byte cells.
// Cells are left as the memory held them.
class TPlanes {
public:
    // Allocates GrayPlane, EdgePlane, DirectionPlane, MagnitudePlane in that
    // order, each its row array first and then rows 0 to Height - 1. Throws
    // EOutOfMemory, after releasing whatever it had obtained, when a block
    // cannot be had.
    TPlanes(int Height, int Width, TPlaneMemory& memory = SystemPlaneMemory());
    ~TPlanes();
    TPlanes(const TPlanes&) = delete;
    TPlanes& operator=(const TPlanes&) = delete;

    std::int32_t* const* GrayPlane() const noexcept { return Gray.Rows; }
    std::int32_t* const* EdgePlane() const noexcept { return Edge.Rows; }
    std::int32_t* const* DirectionPlane() const noexcept { return Direction.Rows; }
    float* const* MagnitudePlane() const noexcept { return Magnitude.Rows; }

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
    TPlane<std::int32_t> Gray;
    TPlane<std::int32_t> Edge;
    TPlane<std::int32_t> Direction;
    TPlane<float> Magnitude;
};
