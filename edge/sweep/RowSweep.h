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

#include <vector>

namespace Edge {

// The shadow of a band's rows: how many rows it reaches, and its words that
// are not 0, each with its place (word Word of code index Code in the band's
// row Row), in order. Most lines leave the shadow within a few rows, so few
// words hold any of it.
struct TShadowWord {
    int Row;
    int Code;
    int Word;
    std::uint64_t Bits;
};
struct TShadow {
    int Rows = 0;
    std::vector<TShadowWord> Words;
    // Where it reaches the band's last row, the shadow there, as rows of
    // words of code index 1 to 3; empty where it does not.
    std::vector<std::uint64_t> Last;
};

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

    // A band of rows swept on its own, beside others on other threads: the
    // keys and edge bits of rows First to End - 1, with nothing arriving from
    // above. It reads the three rows on each side too, from copies taken
    // before any band began (their own band may write keys into them): rows
    // First - 3 to First - 1 at Above, End to End + 2 at Below, Pitch bytes
    // apart, or from the source where Above or Below is null (a picture swept
    // as one band, or a source that no band writes). It leaves in Front the front of its last row,
    // and in Shadow the shadow of each of its rows from the first, as long as it reaches them
    // (TraceFront.h), where they are not null.
    struct TBand {
        int First;
        int End;
        const std::uint8_t* Above;
        const std::uint8_t* Below;
        std::size_t Pitch;
        std::uint64_t* Front;
        TShadow* Shadow;
    };
    void RunBand(const TThresholds& thresholds, const TBand& band);

private:
    const std::uint8_t* SourceRow(int y) const noexcept {
        if (Band.Above != nullptr && y < Band.First)
            return Band.Above + static_cast<std::size_t>(y - (Band.First - 3)) * Band.Pitch;
        if (Band.Below != nullptr && y >= Band.End)
            return Band.Below + static_cast<std::size_t>(y - Band.End) * Band.Pitch;
        return Planes.Source.Row(y);
    }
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
    TBand Band{};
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
