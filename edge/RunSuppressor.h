// Thinning's visits one at a time (ThinRuns.h): SuppressRun on the edge bits
// at any set pixel, and the visits along a row of code 90.
#pragma once

#include "Definition.h"
#include "MagnitudeKey.h"
#include "ThinRuns.h"

#include <cstdint>

namespace Edge {

// A walk gathers one stretch, so the run need not be held: its entries go to
// the selection as the walks meet them, in SuppressRun's order (along the
// step, nearest first, then against it), and their places follow from their
// order.
class TRunSuppressor {
public:
    explicit TRunSuppressor(const TThinningPlanes& planes) noexcept : Planes(planes) {}

    // The visit at a set pixel of the code of the given index.
    void SuppressAt(int row, int col, int index) noexcept;

    // All visits of code 90 in a row, 1 to Height - 2, left to right. A
    // stretch is visited first at its left end, with nothing set behind.
    void VisitRowAlong(int row) noexcept;

    // A pixel of the code of the given index set or cleared, in the bits and,
    // when there is one, in EdgePlane.
    void SetPixel(int index, int row, int col) noexcept;
    void ClearPixel(int index, int row, int col) noexcept;

private:
    // Most visits in a dense band gather one entry or none. Tells such a run
    // from the bits two steps either side and settles it; returns false for
    // a longer run. The visited pixel lies inside the outermost ring, so one
    // step either way is always allowed, and the axis rule lets the walk take
    // a second step exactly when it stays in the picture.
    bool SuppressedShortRun(int row, int col, int index) noexcept;

    // Offers the keys of one walk's stretch to the selection as entries start
    // on and returns its length.
    int Gather(int row, int col, int index, int rowStep, int colStep, int start,
               TKeySelection& selection) const noexcept;

    // How many steps the axis rule allows from index i along one axis.
    static int StepsAllowed(int i, int s, int size) noexcept;

    // Clears the length entries of one walk but the one at keep (counted from
    // 0 along the walk; any other value keeps none).
    void ClearWalk(int row, int col, int index, int rowStep, int colStep, int length,
                   int keep) noexcept;

    // Code 90 walks along the row: its stretches are runs of bits in one bit
    // row, measured and cleared a word at a time.
    void SuppressAlongRow(int row, int col) noexcept;

    // The set bits of word q of a row whose visit can change anything. A set
    // bit with no set bit next to it gathers nothing. With pairsKnown, said
    // of a row in the positive area, neither pixel of a pair of set bits
    // between clear ones, both in the positive area, changes anything either:
    // each keeps the other.
    std::uint64_t VisitsInWord(const TBitRow& bits, int q, bool pairsKnown) const noexcept;

    // Set bits in a row starting at column x, at most limit of them.
    static int OnesFrom(const TBitRow& bits, int x, int limit) noexcept;

    // Set bits in a row ending just before column x, at most limit of them.
    static int OnesBefore(const TBitRow& bits, int x, int limit) noexcept;

    // Clears columns begin to end - 1 of a row, bits and EdgePlane.
    void ClearRange(const TBitRow& bits, int row, int begin, int end) noexcept;

    const TThinningPlanes Planes;
};

} // namespace Edge
