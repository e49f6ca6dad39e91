// Stages 1 to 4 of the pass, one row at a time: luminance, smoothing,
// gradients and tracing go down the picture together, a few rows apart, so
// that each row is worked on while it is still in the cache and only a ring
// of rows is kept of the luminance and the smoothed picture. Smoothing row
// y - 2 needs the luminance of rows up to y, and the gradients of row y - 3
// need the smoothed rows up to y - 2.
#pragma once

#include "CleanUp.h"
#include "Sweep.h"
#include "TraceFront.h"

namespace Edge {

class TRowSweep {
    // The trace front, a row of trace flags and the two rings of rows.
    struct TSizes {
        TSizes(int height, int width) noexcept;
        std::size_t FrontWords;
        std::size_t FlagWords;
        unsigned GrayRows;
        unsigned EdgeRows;
        std::size_t RingPitch;
        bool Smooths;
    };

public:
    static std::size_t StorageBytes(int height, int width) noexcept {
        const TSizes sizes(height, width);
        return sizeof(std::uint64_t) * (sizes.FrontWords + sizes.FlagWords) +
               sizes.RingPitch * (sizes.GrayRows + sizes.EdgeRows);
    }
    TRowSweep(const TSweepPlanes& planes, void* storage) noexcept;
    void Run(const TThresholds& thresholds);

private:
    void LuminanceRow(int y);
    void SmoothRow(int y);
    void GradientRow(int y, const TThresholds& thresholds);
    void TraceRow(int y);
    bool Unsmoothed(int y) const noexcept {
        return y < UnsmoothedFrame || y >= Planes.Height - UnsmoothedFrame || !Sizes.Smooths;
    }
    std::uint8_t* GrayRow(int y) const noexcept {
        return GrayRing + Sizes.RingPitch * (static_cast<unsigned>(y) & (Sizes.GrayRows - 1));
    }
    // EdgePlane's row as smoothing leaves it.
    std::uint8_t* EdgeRow(int y) const noexcept {
        return EdgeRing + Sizes.RingPitch * (static_cast<unsigned>(y) & (Sizes.EdgeRows - 1));
    }

    const TSweepPlanes Planes;
    const TSizes Sizes;
    TTraceFront Front;
    std::uint8_t* Flags;
    std::uint8_t* GrayRing;
    std::uint8_t* EdgeRing;
    // Rows of a few hundred pixels are asked for some kilobytes ahead, which
    // the processor does not do by itself for rows so short; longer rows are
    // left to it.
    const std::size_t RowBytes;
    const int RowsAhead;
};

} // namespace Edge
