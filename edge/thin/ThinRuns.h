// Stage 5 of the pass: thinning. Its result is that of calling SuppressRun,
// with the suppression step of its code, at every pixel of rows and columns 1
// to size - 2 that still holds 255 when a scan, row by row and left to right,
// reaches it. It is worked out on the edge bits and the keys of the
// magnitudes, one run at a time.
//
// Terms, here and in ThinRuns.cpp:
//   visit     that call of SuppressRun at one pixel.
//   line      pixels one suppression step apart: a column for code 0, a row
//             for 90, a diagonal for 45 and 135. Visits along a line come in
//             the order of the step.
//   run       a longest stretch of set pixels of one code, one step after
//             another along their line, as tracing leaves them. The unit of
//             work: a visit's walks stop at the first clear pixel, so they
//             never leave the visited pixel's run, and only turn set pixels
//             clear, so no visit elsewhere reaches into the run. Runs can
//             therefore be thinned one after another in any order, each on
//             its own, its visits taken in order along its line.
//   start     a run's first pixel along the step: set, with no set pixel of
//             its code one step before it.
//   walk      one of a visit's two gatherings, from the visited pixel along
//             the step or against it; entry, a pixel a walk gathers.
//   survivor  the entry the selection (TKeySelection) keeps; the visit clears
//             the run's other entries.
//   lone pair a run of two pixels. A visit at either gathers the other alone,
//             which survives when its magnitude is above 0: where both
//             magnitudes are, the run stays as it is.
//   positive area  rows and columns in which the caller knows every set pixel
//             to have a magnitude above 0, so that lone pairs there are
//             passed over without reading their keys.
#pragma once

#include "EdgeBits.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Edge {

struct TPositiveArea {
    int Top = 0;
    int Bottom = -1;
    int Left = 0;
    int Right = -1;

    static TPositiveArea Nowhere() noexcept { return {}; }
    static TPositiveArea Inside(int margin, int height, int width) noexcept {
        return {margin, height - 1 - margin, margin, width - 1 - margin};
    }
};

// What thinning reads and clears. Edges holds the pixels of EdgePlane that
// hold 255 with a direction code of index k as the set bits of its plane k;
// of the magnitudes it reads only their keys (MagnitudeKey.h), row y at
// Keys + y * KeyPitch. Every pixel thinning clears in the bits it also clears
// in EdgePlane, unless EdgePlane is null, for a caller that writes EdgePlane
// from the bits later. Starts is room for one plane of bits
// (TEdgeBits::WordsOfPlane), where thinning notes the runs' starts.
struct TThinningPlanes {
    const std::uint16_t* Keys;
    std::ptrdiff_t KeyPitch;
    std::int32_t* const* EdgePlane;
    int Height;
    int Width;
    TEdgeBits Edges;
    TPositiveArea Positive;
    std::uint64_t* Starts;
};

void ThinRuns(const TThinningPlanes& planes);

// A run whose visits are made one by one (a run longer than a selection
// takes, or one whose start is not visited), so far as they are made: the
// visits before position Next along it are done. Its first Known pixels are
// set in the map tracing left, and when Ended, those are all of it. Visits
// of a run on rows not yet traced wait, and go on once they are (the pass
// over a picture that comes a few rows at a time).
struct TRunInTurn {
    int Code;
    int Row; // of its start
    int Col;
    int Next = 0;
    int Known = 0;
    bool Ended = false;

    // The first row that its visits still to come may clear a pixel of: a
    // visit gathers at most RunBufferSize pixels behind it.
    int FirstRowAhead() const noexcept;
};

// The same in bands of rows, on several threads: first the starts of the
// runs of every band, rows first to end - 1 (each band starting a word of
// rows, TEdgeBits); then, once every band's are found, the runs that start
// in each band, shared when other bands are thinned at the same time.
//
// Given a row limit, only the visits on rows above it are made: a run whose
// visits go on below it is added to unfinished, to go on with GoOnThinning.
// Rows to limit + RunBufferSize must be traced then, and the starts found to
// a row beyond all that thinning clears (limit + RunBufferSize + 2).
void FindRunStarts(const TThinningPlanes& planes, int first, int end);
void ThinRunsStartingIn(const TThinningPlanes& planes, int first, int end, bool shared);
void ThinRunsStartingIn(const TThinningPlanes& planes, int first, int end, bool shared, int limit,
                        std::vector<TRunInTurn>& unfinished);
// The visits of run on rows above limit; true when none is left.
bool GoOnThinning(const TThinningPlanes& planes, TRunInTurn& run, int limit, bool shared);

} // namespace Edge
