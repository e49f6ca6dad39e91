/*
 * Thins the edge pixels of one code at a time: a visit at a set pixel gathers the unbroken set
 * pixels ahead of it and then behind it, lets the selection pick a survivor by key, and clears the
 * others but not the visited pixel. SuppressAt makes a single visit, settling the shortest runs
 * early. VisitRowAlong gets the effect of a whole row's visits while making few of them. The bits
 * decide what a run is, so changes reach them at once, with EdgePlane kept in step, and later
 * visits depend on what earlier ones left.
 */
#include "RunSuppressor.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace Edge {

void TRunSuppressor::SuppressAt(int row, int col, int index) noexcept {
    if (SuppressedShortRun(row, col, index))
        return;
    if (index == 2) {
        SuppressAlongRow(row, col);
        return;
    }
    const TStep step = SuppressionSteps[index];
    TKeySelection selection;
    // Entries are numbered through both walks: 0 to first - 1 ahead, then from first on behind.
    // The second walk therefore gets only the room the first left in the run.
    const int first = Gather(row, col, index, step.Row, step.Col, 0, selection);
    const int second = Gather(row, col, index, -step.Row, -step.Col, first, selection);
    const int survivor = selection.Survivor;
    // A keep outside a walk's own range spares nothing there. With first 3 and survivor 4, the
    // walk ahead clears its three entries and the walk behind keeps its entry 1; with survivor 1,
    // the walk behind gets -2 and clears everything.
    ClearWalk(row, col, index, step.Row, step.Col, first, survivor);
    ClearWalk(row, col, index, -step.Row, -step.Col, second, survivor - first);
}

bool TRunSuppressor::SuppressedShortRun(int row, int col, int index) noexcept {
    const TStep step = SuppressionSteps[index];
    const bool ahead = Planes.Edges.Test(index, row + step.Row, col + step.Col);
    const bool behind = Planes.Edges.Test(index, row - step.Row, col - step.Col);
    // Both neighbours clear means an empty run, which is settled; both set means at least two
    // entries, which need the full gathering.
    if (ahead == behind)
        return !ahead;
    const int sign = ahead ? 1 : -1;
    const int nextRow = row + sign * step.Row;
    const int nextCol = col + sign * step.Col;
    const int beyondRow = nextRow + sign * step.Row;
    const int beyondCol = nextCol + sign * step.Col;
    if (beyondRow >= 0 && beyondRow < Planes.Height && beyondCol >= 0 && beyondCol < Planes.Width &&
        Planes.Edges.Test(index, beyondRow, beyondCol))
        return false;
    // The lone entry stays exactly when its magnitude is above 0.
    if (Planes.KeyRow(nextRow)[nextCol] == 0)
        ClearPixel(index, nextRow, nextCol);
    return true;
}

int TRunSuppressor::Gather(int row, int col, int index, int rowStep, int colStep, int start,
                           TKeySelection& selection) const noexcept {
    const int steps = std::min({StepsAllowed(row, rowStep, Planes.Height),
                                StepsAllowed(col, colStep, Planes.Width), RunBufferSize - start});
    // The bit address moves along with row and col, so no address is worked out per pixel. A
    // negative step wraps when cast to unsigned, and the addition wraps back to the right address.
    const std::ptrdiff_t bitStep = Planes.Edges.Step(rowStep, colStep);
    std::size_t bit = Planes.Edges.Address(index, row, col);
    for (int k = 0; k < steps; ++k) {
        row += rowStep;
        col += colStep;
        bit += static_cast<std::size_t>(bitStep);
        if (!Planes.Edges.TestAt(bit))
            return k;
        selection.Offer(Planes.KeyRow(row)[col], start + k);
    }
    return steps;
}

// Counts the steps up to the picture's border: at index 7 of 10 that is 7 steps down or 2 up. An
// axis that does not move sets no limit beyond the buffer's, except at its last index, where no
// step is allowed.
int TRunSuppressor::StepsAllowed(int i, int s, int size) noexcept {
    if (s < 0)
        return i;
    if (s > 0)
        return size - 1 - i;
    return i < size - 1 ? RunBufferSize : 0;
}

void TRunSuppressor::ClearWalk(int row, int col, int index, int rowStep, int colStep, int length,
                               int keep) noexcept {
    for (int k = 0; k < length; ++k) {
        row += rowStep;
        col += colStep;
        if (k != keep)
            ClearPixel(index, row, col);
    }
}

void TRunSuppressor::SuppressAlongRow(int row, int col) noexcept {
    const TBitRow bits = Planes.Edges.Row(2, row);
    const std::uint16_t* key = Planes.KeyRow(row);
    const int right = std::min(OnesFrom(bits, col + 1, Planes.Width - 1 - col), RunBufferSize);
    const int left = OnesBefore(bits, col, std::min(col, RunBufferSize - right));
    TKeySelection selection;
    for (int k = 0; k < right; ++k)
        selection.Offer(key[col + 1 + k], k);
    for (int k = 0; k < left; ++k)
        selection.Offer(key[col - 1 - k], right + k);
    // Both stretches are cleared whole and the survivor is then set again, which lets the clearing
    // go by words. With col 10, right 3 and survivor 4, the kept column is 10 - 1 - (4 - 3) = 8.
    const int survivor = selection.Survivor;
    ClearRange(bits, row, col + 1, col + right + 1);
    ClearRange(bits, row, col - left, col);
    if (survivor >= 0)
        SetPixel(2, row, survivor < right ? col + 1 + survivor : col - 1 - (survivor - right));
}

// The visit at a stretch's left end gathers it whole (ThinRuns.h); of the
// visits on it after that only the survivor's is made, and only when it is
// the pixel after the start. Other visits, with a pixel set to their left,
// are done one by one.
void TRunSuppressor::VisitRowAlong(int row) noexcept {
    const int width = Planes.Width;
    const TBitRow bits = Planes.Edges.Row(2, row);
    const std::uint16_t* key = Planes.KeyRow(row);
    const int lastVisited = width - 2;
    const bool pairsKnown = Planes.Positive.HoldsRow(row);
    // The visits worth making in one word are worked out once and kept while
    // only bits before the next column looked at change: a stretch's first
    // visit changes bits up to its last entry, and the next column lies past
    // the clear pixel that ends it. Any other visit may change bits further
    // on, and the word is worked out again.
    int maskWord = -1;
    std::uint64_t mask = 0;
    const auto nextVisit = [&](int x) {
        while (x <= lastVisited) {
            const int q = x >> 6;
            if (q != maskWord) {
                mask = VisitsInWord(bits, q, pairsKnown);
                maskWord = q;
            }
            if (const std::uint64_t rest = mask >> (x & 63); rest != 0)
                return x + std::countr_zero(rest);
            x = (x | 63) + 1;
        }
        return lastVisited + 1;
    };
    for (int col = nextVisit(1); col <= lastVisited;) {
        // Read from the row as it is now, since the kept mask may predate clearing to the left of
        // this column.
        if (((bits[(col - 1) >> 6] >> ((col - 1) & 63)) & 1) != 0) {
            SuppressAt(row, col, 2);
            maskWord = -1;
            col = nextVisit(col + 1);
            continue;
        }
        const int limit = std::min(width - 1 - col, RunBufferSize);
        const int length = OnesFrom(bits, col + 1, limit);
        if (length == 0) {
            col = nextVisit(col + 1);
            continue;
        }
        // A pair settles both of its visits here. The entry goes if its key is 0; otherwise it
        // stays, and its own visit, made only up to lastVisited, would find col alone behind it
        // and clear it on a key of 0. Keys 0 and 5 leave the entry, keys 0 and 0 leave col.
        if (length == 1) {
            const int entry = col + 1;
            if (key[entry] == 0)
                ClearPixel(2, row, entry);
            else if (entry <= lastVisited && key[col] == 0)
                ClearPixel(2, row, col);
            col = nextVisit(col + 2);
            continue;
        }
        TKeySelection selection;
        for (int k = 0; k < length; ++k)
            selection.Offer(key[col + 1 + k], k);
        // From col 20 with length 4 and survivor 2, columns 21 to 24 are cleared, 23 is set again
        // and the search goes on at 25. Without a survivor the whole stretch after col stays
        // cleared.
        const int survivor = selection.Survivor;
        ClearRange(bits, row, col + 1, col + 1 + length);
        const int next = col + 1 + length;
        // The stretch goes on past what the run could hold.
        const bool cut =
            length == RunBufferSize && next < width && ((bits[next >> 6] >> (next & 63)) & 1) != 0;
        if (survivor >= 0) {
            const int kept = col + 1 + survivor;
            // Through the row's bits at hand rather than SetPixel, which
            // finds the row again (a tenth of the time on dense stripes).
            bits.Set(kept >> 6, std::uint64_t{1} << (kept & 63));
            if (Planes.EdgePlane != nullptr)
                Planes.EdgePlane[row][kept] = 255;
            if (cut && kept <= lastVisited) {
                // The rest of the stretch was not gathered: the survivor's
                // visit may gather it.
                SuppressAt(row, kept, 2);
                // That visit may have cleared pixels from next onwards, so the mask no longer
                // holds.
                maskWord = -1;
            } else if (survivor == 0 && kept <= lastVisited && key[col] == 0) {
                // The survivor is right beside col, and the rest of the stretch is gone, so its
                // visit would gather col alone: this is that visit's result.
                ClearPixel(2, row, col);
            }
        }
        col = nextVisit(next);
    }
}

std::uint64_t TRunSuppressor::VisitsInWord(const TBitRow& bits, int q,
                                           bool pairsKnown) const noexcept {
    const std::uint64_t here = bits[q];
    const std::uint64_t before = q > 0 ? bits[q - 1] : 0;
    const std::uint64_t after = q + 1 < bits.Count ? bits[q + 1] : 0;
    // Bit x of left tells whether column x - 1 is set, bit x of right whether x + 1 is; the edge
    // bits come from the neighbouring words, taken as clear past the row's ends. With columns 1, 2
    // and 4 set, only 1 and 2 remain as visits.
    const std::uint64_t left = (here << 1) | (before >> 63);
    const std::uint64_t right = (here >> 1) | (after << 63);
    std::uint64_t visits = here & (left | right);
    if (pairsKnown && visits != 0) {
        const std::uint64_t farLeft = (here << 2) | (before >> 62);
        const std::uint64_t farRight = (here >> 2) | (after << 62);
        // first marks the left pixel of a lone pair and second the right one. Their ranges are
        // drawn in by one on the partner's side, so that both pixels lie in the positive area.
        const std::uint64_t first = here & ~left & right & ~farRight;
        const std::uint64_t second = here & left & ~farLeft & ~right;
        const int column = 64 * q;
        const TPositiveArea& positive = Planes.Positive;
        visits &= ~((first & BitRange(positive.Left - column, positive.Right - 1 - column)) |
                    (second & BitRange(positive.Left + 1 - column, positive.Right - column)));
    }
    return visits;
}

void TRunSuppressor::SetPixel(int index, int row, int col) noexcept {
    Planes.Edges.Set(index, row, col);
    if (Planes.EdgePlane != nullptr)
        Planes.EdgePlane[row][col] = 255;
}

void TRunSuppressor::ClearPixel(int index, int row, int col) noexcept {
    Planes.Edges.Clear(index, row, col);
    if (Planes.EdgePlane != nullptr)
        Planes.EdgePlane[row][col] = 0;
}

// Shifts column x down to bit 0 and counts ones, going on to the next word only when the run
// reaches the end of this one. Columns 62 to 66 give 2, then 3. The last word may overshoot limit,
// hence the final min; a limit of 0 reads no word, so x may then lie past the row.
int TRunSuppressor::OnesFrom(const TBitRow& bits, int x, int limit) noexcept {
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

int TRunSuppressor::OnesBefore(const TBitRow& bits, int x, int limit) noexcept {
    int count = 0;
    while (count < limit && x > 0) {
        const int top = (x - 1) & 63; // the bit of column x - 1 in its word
        // Column x - 1 is moved up to bit 63 so that the ones can be counted downwards; the zeros
        // shifted in below stop the count at the word's start.
        const int ones = std::countl_one(bits[(x - 1) >> 6] << (63 - top));
        const int run = std::min(ones, top + 1);
        count += run;
        x -= run;
        if (run < top + 1)
            break;
    }
    return std::min(count, limit);
}

void TRunSuppressor::ClearRange(const TBitRow& bits, int row, int begin, int end) noexcept {
    for (int x = begin; x < end;) {
        const int shift = x & 63;
        const int span = std::min(64 - shift, end - x);
        // A full word gets its own mask because shifting a 64-bit value by 64 is undefined.
        // Columns 60 to 69 take two turns, 4 bits and then 6.
        const std::uint64_t mask =
            (span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1)) << shift;
        bits.Clear(x >> 6, mask);
        x += span;
    }
    if (Planes.EdgePlane != nullptr)
        std::fill(Planes.EdgePlane[row] + begin, Planes.EdgePlane[row] + std::max(begin, end), 0);
}

} // namespace Edge
