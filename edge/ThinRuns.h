// Stage 5 of the pass: thinning. Its result is that of calling SuppressRun,
// with the suppression step of its code, at every pixel of rows and columns 1
// to size - 2 that still holds 255 when a scan, row by row and left to right,
// reaches it. It is worked out on the edge bits.
//
// Terms, here and in RunSuppressor and CrossRowWalks:
//   visit    that call of SuppressRun at one pixel.
//   walk     one of its two gatherings, from the visited pixel along the
//            suppression step or against it.
//   entry    a pixel a walk gathers: set, with the visit's code.
//   run      the entries of both walks, at most RunBufferSize of them; the
//            selection (TSelection) keeps at most one, the survivor, and the
//            others are cleared.
//   stretch  set pixels one step after another: a walk gathers the stretch in
//            front of it, up to what the run can hold.
//   line     pixels one suppression step apart: a row for code 90, a column
//            for 0, a diagonal for 45 and 135. A visit reads and clears only
//            its own line and code, so lines are independent and only the
//            order of the visits along one line matters.
//   lane     bit c of a 64-bit word, standing for one of a group of 64
//            neighbouring lines followed down the picture together.
//   linked   said of a set pixel with a set pixel of its code one step ahead
//            or behind on its line. A visit at a pixel that is not linked
//            gathers nothing and changes nothing.
//
// Why most visits are cheap: a visit with nothing set behind it walks ahead
// only and gathers the whole stretch there. After it, the one visit on that
// stretch that can change anything is at the survivor, when the survivor is
// the pixel right after the start: its run is the start alone, which stays
// exactly when its magnitude is above 0, the held maximum starting at 0. A
// visit with something set behind it is done on its own. In a thin picture
// most rows hold no linked pixel of some code, or of any: they are passed
// over (ThinRuns.cpp).
#pragma once

#include "EdgeBits.h"

#include <cstddef>
#include <cstdint>

namespace Edge {

// Rows Top to Bottom and columns Left to Right, where every set bit is known
// to have a magnitude above 0, so that thinning need not read the keys there
// where only that matters.
struct TPositiveArea {
    int Top = 0;
    int Bottom = -1;
    int Left = 0;
    int Right = -1;

    static TPositiveArea Nowhere() noexcept { return {}; }
    static TPositiveArea Inside(int margin, int height, int width) noexcept {
        return {margin, height - 1 - margin, margin, width - 1 - margin};
    }
    bool HoldsRow(int row) const noexcept { return row >= Top && row <= Bottom; }
    // The columns of word i of a row whose pixel and the one step columns on
    // both lie in the area's columns.
    std::uint64_t PairColumns(int step, int i) const noexcept {
        return BitRange(Left + (step < 0 ? -step : 0) - 64 * i,
                        Right - (step > 0 ? step : 0) - 64 * i);
    }
};

// What thinning reads and clears. Edges holds the pixels of EdgePlane that
// hold 255 with a direction code of index k as the set bits of its plane k;
// of the magnitudes it reads only their keys (MagnitudeKey.h), row y at
// Keys + y * KeyPitch. Every pixel thinning clears in the bits it also clears
// in EdgePlane, unless EdgePlane is null, for a caller that writes EdgePlane
// from the bits later.
struct TThinningPlanes {
    const std::uint16_t* Keys;
    std::ptrdiff_t KeyPitch;
    std::int32_t* const* EdgePlane;
    int Height;
    int Width;
    TEdgeBits Edges;
    TPositiveArea Positive;

    const std::uint16_t* KeyRow(int row) const noexcept { return Keys + row * KeyPitch; }
};

void ThinRuns(const TThinningPlanes& planes);

} // namespace Edge
