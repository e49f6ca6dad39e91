// One visit of the suppression scan, done on the edge bits: SuppressRun at a
// pixel that holds 255, with the suppression step of its code.
#pragma once

#include "EdgeBits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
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
    TRunSuppressor(const float* const* MagnitudePlane, std::int32_t* const* EdgePlane, int Height,
                   int Width, const TEdgeBits& edges) noexcept
        : Magnitude(MagnitudePlane), Edge(EdgePlane), Height(Height), Width(Width), Edges(edges) {}

    void SuppressAt(int row, int col, int index) noexcept {
        if (SuppressedShortRun(row, col, index))
            return;
        if (index == 2) {
            SuppressAlongRow(row, col);
            return;
        }
        const TStep step = SuppressionSteps[index];
        TSelection selection;
        const int first = Gather(row, col, index, step.Row, step.Col, 0, selection);
        const int second = Gather(row, col, index, -step.Row, -step.Col, first, selection);
        const int survivor = selection.Survivor;
        ClearWalk(row, col, index, step.Row, step.Col, first, survivor);
        ClearWalk(row, col, index, -step.Row, -step.Col, second, survivor - first);
    }

    // All visits of code 90 in a row, 1 to Height - 2, left to right. Its
    // walks stay in the row, and a stretch of set bits is usually visited
    // first at its left end, whose walk right gathers the whole stretch.
    // After it, the one visit there that can change anything is at the
    // survivor, when that is the pixel right after the start: it gathers the
    // start alone, which stays when its magnitude is above 0. Other visits,
    // with a pixel set to their left, are done one by one.
    void VisitRowAlong(int row) noexcept {
        std::uint64_t* bits = Edges.Row(2, row);
        const float* magnitude = Magnitude[row];
        const int lastVisited = Width - 2;
        for (int col = NextWithNeighbour(bits, 1, lastVisited); col <= lastVisited;) {
            if (((bits[(col - 1) >> 6] >> ((col - 1) & 63)) & 1) != 0) {
                SuppressAt(row, col, 2);
                col = NextWithNeighbour(bits, col + 1, lastVisited);
                continue;
            }
            const int limit = std::min(Width - 1 - col, RunBufferSize);
            const int length = OnesFrom(bits, col + 1, limit);
            if (length == 0) {
                col = NextWithNeighbour(bits, col + 1, lastVisited);
                continue;
            }
            if (length == 1) {
                // The lone entry stays when its magnitude is above 0, and
                // its own visit then gathers the start alone.
                const int entry = col + 1;
                if (!(magnitude[entry] > 0.0f))
                    ClearPixel(bits, row, entry);
                else if (entry <= lastVisited && !(magnitude[col] > 0.0f))
                    ClearPixel(bits, row, col);
                col = NextWithNeighbour(bits, col + 2, lastVisited);
                continue;
            }
            int held = 0;
            int survivor = -1;
            for (int k = 0; k < length; ++k) {
                const float offered = magnitude[col + 1 + k];
                const bool beats = offered > static_cast<float>(held);
                held = beats ? static_cast<int>(offered) : held;
                survivor = beats ? k : survivor;
            }
            ClearRange(bits, row, col + 1, col + 1 + length);
            if (survivor >= 0) {
                const int kept = col + 1 + survivor;
                bits[kept >> 6] |= std::uint64_t{1} << (kept & 63);
                if (Edge != nullptr)
                    Edge[row][kept] = 255;
                const int next = col + 1 + length;
                const bool cut = length == RunBufferSize && next < Width &&
                                 ((bits[next >> 6] >> (next & 63)) & 1) != 0;
                if (cut && kept <= lastVisited) {
                    // The rest of the stretch was not gathered: the
                    // survivor's visit may gather it.
                    SuppressAt(row, kept, 2);
                } else if (survivor == 0 && kept <= lastVisited && !(magnitude[col] > 0.0f)) {
                    ClearPixel(bits, row, col);
                }
            }
            col = NextWithNeighbour(bits, col + 1 + length, lastVisited);
        }
    }

    static constexpr int RunBufferSize = 320;

private:
    void ClearPixel(std::uint64_t* bits, int row, int col) noexcept {
        bits[col >> 6] &= ~(std::uint64_t{1} << (col & 63));
        if (Edge != nullptr)
            Edge[row][col] = 0;
    }

    // The first set bit of a row from column x on with a set bit next to it,
    // left or right; past last if none is there up to last. A set bit with
    // neither gathers nothing when visited.
    int NextWithNeighbour(const std::uint64_t* bits, int x, int last) const noexcept {
        const int words = Edges.WordsPerRow;
        while (x <= last) {
            const int q = x >> 6;
            const std::uint64_t here = bits[q];
            const std::uint64_t left = (here << 1) | (q > 0 ? bits[q - 1] >> 63 : 0);
            const std::uint64_t right = (here >> 1) | (q + 1 < words ? bits[q + 1] << 63 : 0);
            const std::uint64_t rest = (here & (left | right)) >> (x & 63);
            if (rest != 0)
                return x + std::countr_zero(rest);
            x = (x | 63) + 1;
        }
        return last + 1;
    }

    // Most visits in a dense band gather one entry or none. Tells such a run
    // from the bits two steps either side and settles it; returns false for
    // a longer run. The visited pixel lies inside the outermost ring, so one
    // step either way is always allowed, and the axis rule lets the walk take
    // a second step exactly when it stays in the picture.
    bool SuppressedShortRun(int row, int col, int index) noexcept {
        const TStep step = SuppressionSteps[index];
        const bool ahead = Edges.Test(index, row + step.Row, col + step.Col);
        const bool behind = Edges.Test(index, row - step.Row, col - step.Col);
        if (ahead == behind)
            return !ahead;
        const int sign = ahead ? 1 : -1;
        const int nextRow = row + sign * step.Row;
        const int nextCol = col + sign * step.Col;
        const int beyondRow = nextRow + sign * step.Row;
        const int beyondCol = nextCol + sign * step.Col;
        if (beyondRow >= 0 && beyondRow < Height && beyondCol >= 0 && beyondCol < Width &&
            Edges.Test(index, beyondRow, beyondCol))
            return false;
        // The held magnitude starts at 0, so the lone entry survives exactly
        // when its magnitude is above 0.
        if (!(Magnitude[nextRow][nextCol] > 0.0f)) {
            Edges.Clear(index, nextRow, nextCol);
            if (Edge != nullptr)
                Edge[nextRow][nextCol] = 0;
        }
        return true;
    }

    // How many steps the axis rule allows from index i along one axis.
    static int StepsAllowed(int i, int s, int size) noexcept {
        if (s < 0)
            return i;
        if (s > 0)
            return size - 1 - i;
        return i < size - 1 ? RunBufferSize : 0;
    }

    // Offers the magnitudes of one walk's stretch of set bits to the
    // selection as entries start on and returns its length.
    int Gather(int row, int col, int index, int rowStep, int colStep, int start,
               TSelection& selection) const noexcept {
        const int steps = std::min({StepsAllowed(row, rowStep, Height),
                                    StepsAllowed(col, colStep, Width), RunBufferSize - start});
        const std::ptrdiff_t wordStep = static_cast<std::ptrdiff_t>(rowStep) * Edges.WordsPerRow;
        const std::uint64_t* bits = Edges.Row(index, row);
        for (int k = 0; k < steps; ++k) {
            row += rowStep;
            col += colStep;
            bits += wordStep;
            if (((bits[col >> 6] >> (col & 63)) & 1) == 0)
                return k;
            selection.Offer(Magnitude[row][col], start + k);
        }
        return steps;
    }

    // Clears the length entries of one walk but the one at keep (counted from
    // 0 along the walk; any other value keeps none).
    void ClearWalk(int row, int col, int index, int rowStep, int colStep, int length,
                   int keep) noexcept {
        const std::ptrdiff_t wordStep = static_cast<std::ptrdiff_t>(rowStep) * Edges.WordsPerRow;
        std::uint64_t* bits = Edges.Row(index, row);
        for (int k = 0; k < length; ++k) {
            row += rowStep;
            col += colStep;
            bits += wordStep;
            if (k == keep)
                continue;
            bits[col >> 6] &= ~(std::uint64_t{1} << (col & 63));
            if (Edge != nullptr)
                Edge[row][col] = 0;
        }
    }

    // Code 90 walks along the row: the stretches are runs of bits in one bit
    // row, measured and cleared a word at a time.
    void SuppressAlongRow(int row, int col) noexcept {
        std::uint64_t* bits = Edges.Row(2, row);
        const float* magnitude = Magnitude[row];
        const int right = std::min(OnesFrom(bits, col + 1, Width - 1 - col), RunBufferSize);
        const int left = OnesBefore(bits, col, std::min(col, RunBufferSize - right));
        TSelection selection;
        for (int k = 0; k < right; ++k)
            selection.Offer(magnitude[col + 1 + k], k);
        for (int k = 0; k < left; ++k)
            selection.Offer(magnitude[col - 1 - k], right + k);
        const int survivor = selection.Survivor;
        ClearRange(bits, row, col + 1, col + right + 1);
        ClearRange(bits, row, col - left, col);
        if (survivor >= 0) {
            const int kept = survivor < right ? col + 1 + survivor : col - 1 - (survivor - right);
            bits[kept >> 6] |= std::uint64_t{1} << (kept & 63);
            if (Edge != nullptr)
                Edge[row][kept] = 255;
        }
    }

    // Set bits in a row starting at column x, at most limit of them.
    static int OnesFrom(const std::uint64_t* bits, int x, int limit) noexcept {
        int count = 0;
        while (count < limit) {
            const int shift = x & 63;
            const int ones = std::countr_one(bits[x >> 6] >> shift);
            const int run = std::min(ones, 64 - shift);
            count += run;
            x += run;
            if (run < 64 - shift)
                break;
        }
        return std::min(count, limit);
    }

    // Set bits in a row ending just before column x, at most limit of them.
    static int OnesBefore(const std::uint64_t* bits, int x, int limit) noexcept {
        int count = 0;
        while (count < limit && x > 0) {
            const int top = (x - 1) & 63; // the bit of column x - 1 in its word
            const int ones = std::countl_one(bits[(x - 1) >> 6] << (63 - top));
            const int run = std::min(ones, top + 1);
            count += run;
            x -= run;
            if (run < top + 1)
                break;
        }
        return std::min(count, limit);
    }

    // Clears columns begin to end - 1 of a row, bits and EdgePlane.
    void ClearRange(std::uint64_t* bits, int row, int begin, int end) noexcept {
        for (int x = begin; x < end;) {
            const int shift = x & 63;
            const int span = std::min(64 - shift, end - x);
            const std::uint64_t mask =
                (span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1)) << shift;
            bits[x >> 6] &= ~mask;
            x += span;
        }
        if (Edge != nullptr)
            std::fill(Edge[row] + begin, Edge[row] + std::max(begin, end), 0);
    }

    const float* const* Magnitude;
    std::int32_t* const* Edge;
    int Height;
    int Width;
    const TEdgeBits& Edges;
};

} // namespace EdgeSuppression
