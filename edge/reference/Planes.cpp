/*
 * Obtains and frees the memory of four planes, each an array of row addresses plus one block per
 * row, through the TPlaneMemory handed in. Each plane counts the rows it holds, and release goes
 * by that count, so one routine serves both a complete object and a construction that stopped
 * halfway.
 */
#include "Planes.h"

#include "SysUtils.h"

#include <cstddef>
#include <limits>

namespace Edge {
namespace {

void* AllocateArray(TPlaneMemory& memory, int count, std::size_t elementSize) {
    const auto elements = static_cast<std::size_t>(count);
    void* block = nullptr;
    // Dividing avoids a product that wraps round to a small block. A negative count turns into a
    // huge unsigned one and fails here too.
    if (elements <= std::numeric_limits<std::size_t>::max() / elementSize)
        block = memory.Allocate(elements * elementSize);
    if (block == nullptr)
        throw EOutOfMemory("Out of memory");
    return block;
}

} // namespace

TPlanes::TPlanes(int height, int width, TPlaneMemory& memory)
    : Height(height), Width(width), Memory(memory) {
    try {
        Allocate(GrayAllocation);
        Allocate(EdgeAllocation);
        Allocate(DirectionAllocation);
        Allocate(MagnitudeAllocation);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the blocks are given back here.
        ReleaseAll();
        throw;
    }
}

TPlanes::~TPlanes() {
    ReleaseAll();
}

template <typename T>
void TPlanes::Allocate(TPlane<T>& plane) {
    plane.Rows = static_cast<T**>(AllocateArray(Memory, Height, sizeof(T*)));
    for (int y = 0; y < Height; ++y) {
        plane.Rows[y] = static_cast<T*>(AllocateArray(Memory, Width, sizeof(T)));
        // Raised only once the block is held: if row 3 fails, the count stays 3 and rows 0 to 2
        // are released.
        plane.AllocatedRows = y + 1;
    }
}

template <typename T>
void TPlanes::ReleaseRow(TPlane<T>& plane, int y) noexcept {
    if (y < plane.AllocatedRows)
        Memory.Release(plane.Rows[y]);
}

template <typename T>
void TPlanes::ReleaseRowArray(TPlane<T>& plane) noexcept {
    if (plane.Rows != nullptr)
        Memory.Release(plane.Rows);
    plane.Rows = nullptr;
    plane.AllocatedRows = 0;
}

void TPlanes::ReleaseAll() noexcept {
    // Row by row across the planes first, then the row arrays.
    for (int y = 0; y < Height; ++y) {
        ReleaseRow(GrayAllocation, y);
        ReleaseRow(EdgeAllocation, y);
        ReleaseRow(DirectionAllocation, y);
        ReleaseRow(MagnitudeAllocation, y);
    }
    ReleaseRowArray(GrayAllocation);
    ReleaseRowArray(EdgeAllocation);
    ReleaseRowArray(DirectionAllocation);
    ReleaseRowArray(MagnitudeAllocation);
}

} // namespace Edge
