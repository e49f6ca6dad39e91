// Visits of the suppression scan done on the edge bits: SuppressRun at one
// pixel that holds 255, with the suppression step of its code, and all the
// visits along a row of code 90.
#pragma once

#include "EdgeBits.h"

#include <array>
#include <cstdint>

namespace EdgeSuppression {

struct TStep {
    int Row;
    int Col;
};

// Across the edge, by direction index.
constexpr std::array<TStep, 4> SuppressionSteps{{{+1, 0}, {+1, -1}, {0, +1}, {+1, +1}}};

// The held maximum of SuppressRun's selection, offered the entries in order:
// the held magnitude is a whole number.
struct TSelection {
    int Held = 0;
    int Survivor = -1;

    void Offer(float magnitude, int entry) noexcept {
        if (magnitude > static_cast<float>(Held)) {
            Held = static_cast<int>(magnitude);
            Survivor = entry;
        }
    }
};

// SuppressRun, reading the marks and codes from the bits and clearing both.
// A walk gathers an unbroken stretch of set bits, so the run need not be held:
// its entries go to the selection as the walks meet them, in SuppressRun's
// order (first walk nearest first, then the second), and their places follow
// from their order.
class TRunSuppressor {
public:
    // Set bits at least positiveMargin rows and columns from every side have
    // a magnitude above 0 (RunSuppression.h).
    TRunSuppressor(const float* const* MagnitudePlane, std::int32_t* const* EdgePlane, int Height,
                   int Width, const TEdgeBits& edges, int positiveMargin) noexcept
        : Magnitude(MagnitudePlane), Edge(EdgePlane), Height(Height), Width(Width), Edges(edges),
          PositiveMargin(positiveMargin) {}

    // The visit at a pixel of the code of the given index that is set.
    void SuppressAt(int row, int col, int index) noexcept;

    // All visits of code 90 in a row, 1 to Height - 2, left to right. Its
    // walks stay in the row, and a stretch of set bits is usually visited
    // first at its left end, whose walk right gathers the whole stretch.
    // After it, the one visit there that can change anything is at the
    // survivor, when that is the pixel right after the start: it gathers the
    // start alone, which stays when its magnitude is above 0. Other visits,
    // with a pixel set to their left, are done one by one.
    void VisitRowAlong(int row) noexcept;

    // A pixel of the code of the given index set or cleared, in the bits and,
    // when there is one, in EdgePlane.
    void SetPixel(int index, int row, int col) noexcept;
    void ClearPixel(int index, int row, int col) noexcept;

    static constexpr int RunBufferSize = 320;

private:
    // The set bits of word q of a row whose visit can change anything. A set
    // bit with no set bit next to it gathers nothing. With pairsKnown, said
    // of a row at least PositiveMargin from the top and bottom, neither pixel
    // of a pair of set bits between clear ones, both at least PositiveMargin
    // from the sides, changes anything either: each keeps the other.
    std::uint64_t VisitsInWord(const std::uint64_t* bits, int q, bool pairsKnown) const noexcept;

    // Most visits in a dense band gather one entry or none. Tells such a run
    // from the bits two steps either side and settles it; returns false for
    // a longer run. The visited pixel lies inside the outermost ring, so one
    // step either way is always allowed, and the axis rule lets the walk take
    // a second step exactly when it stays in the picture.
    bool SuppressedShortRun(int row, int col, int index) noexcept;

    // How many steps the axis rule allows from index i along one axis.
    static int StepsAllowed(int i, int s, int size) noexcept;

    // Offers the magnitudes of one walk's stretch of set bits to the
    // selection as entries start on and returns its length.
    int Gather(int row, int col, int index, int rowStep, int colStep, int start,
               TSelection& selection) const noexcept;

    // Clears the length entries of one walk but the one at keep (counted from
    // 0 along the walk; any other value keeps none).
    void ClearWalk(int row, int col, int index, int rowStep, int colStep, int length,
                   int keep) noexcept;

    // Code 90 walks along the row: the stretches are runs of bits in one bit
    // row, measured and cleared a word at a time.
    void SuppressAlongRow(int row, int col) noexcept;

    // Set bits in a row starting at column x, at most limit of them.
    static int OnesFrom(const std::uint64_t* bits, int x, int limit) noexcept;

    // Set bits in a row ending just before column x, at most limit of them.
    static int OnesBefore(const std::uint64_t* bits, int x, int limit) noexcept;

    // Clears columns begin to end - 1 of a row, bits and EdgePlane.
    void ClearRange(std::uint64_t* bits, int row, int begin, int end) noexcept;

    const float* const* Magnitude;
    std::int32_t* const* Edge;
    int Height;
    int Width;
    const TEdgeBits& Edges;
    int PositiveMargin;
};

} // namespace EdgeSuppression
