#include "ThinRuns.h"

#include "CrossRowWalks.h"
#include "RunSuppressor.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Edge {

namespace {

constexpr int CrossIndices[3] = {0, 1, 3};

void VisitEveryRow(const TThinningPlanes& planes, TRunSuppressor& suppressor,
                   TCrossRowWalks (&walks)[3]) {
    for (int row = 1; row < planes.Height - 1; ++row) {
        suppressor.VisitRowAlong(row);
        for (TCrossRowWalks& code : walks)
            code.VisitRow(row);
    }
}

// Where code 90's visits can change anything, for rows 1 << log bits apart.
class TPairs {
public:
    TPairs(const TThinningPlanes& planes, int log) noexcept
        : Planes(planes), Log(log),
          PositiveFrom(((static_cast<std::ptrdiff_t>(planes.Positive.Top) << log) + 63) >> 6),
          PositiveTo(((static_cast<std::ptrdiff_t>(planes.Positive.Bottom) + 1) << log) >> 6) {
        for (int bit = 0; bit < 64; bit += 1 << log) {
            Firsts |= BitRange(bit, bit + planes.Width - 2);
            Positive |= planes.Positive.PairColumns(1, 0) << bit;
        }
    }

    // The first pixels of pairs of set pixels side by side in a word of rows.
    std::uint64_t Of(std::uint64_t bits) const noexcept { return bits & (bits >> 1) & Firsts; }

    // Those of them in rows from to to - 1 that a visit can change: a set
    // pixel without a set pixel next to it gathers nothing, and of a pair
    // between clear pixels whose magnitudes are above 0 each keeps the other.
    // Those magnitudes are read only outside the positive area.
    std::uint64_t Changing(std::ptrdiff_t word, std::uint64_t pairs, int from,
                           int to) const noexcept {
        const std::uint64_t longer = pairs & ((pairs << 1) | (pairs >> 1));
        std::uint64_t alone = pairs & ~longer;
        if (word >= PositiveFrom && word < PositiveTo)
            alone &= ~Positive;
        std::uint64_t changing = longer;
        for (; alone != 0; alone &= alone - 1) {
            const std::ptrdiff_t bit = 64 * word + std::countr_zero(alone);
            const auto row = static_cast<int>(bit >> Log);
            if (row < from || row >= to)
                continue;
            const std::uint16_t* key = Planes.KeyRow(row) + (bit & ((1 << Log) - 1));
            if (key[0] == 0 || key[1] == 0)
                changing |= alone & -alone;
        }
        return changing;
    }

    int RowLog() const noexcept { return Log; }

private:
    const TThinningPlanes& Planes;
    int Log;
    // Columns 0 to Width - 2 of each row of a word, and the columns Left to
    // Right - 1 of the positive area in each.
    std::uint64_t Firsts = 0;
    std::uint64_t Positive = 0;
    // Words of rows Top to Bottom of the positive area, all of whose rows lie
    // in it.
    std::ptrdiff_t PositiveFrom;
    std::ptrdiff_t PositiveTo;
};

// Code 90's visits in rows from to to - 1: a row has a linked pixel of it
// exactly where two set pixels lie side by side, and its visits change only
// the row itself.
void VisitPairedRows(const TThinningPlanes& planes, TRunSuppressor& suppressor, const TPairs& pairs,
                     int from, int to) {
    const int log = pairs.RowLog();
    const std::uint64_t* plane = planes.Edges.Row(2, 0).Word;
    const std::ptrdiff_t endWord = ((static_cast<std::ptrdiff_t>(to) << log) + 63) >> 6;
    for (std::ptrdiff_t word = (static_cast<std::ptrdiff_t>(from) << log) >> 6; word < endWord;
         ++word) {
        const std::uint64_t found = pairs.Of(plane[word]);
        if (found == 0)
            continue;
        for (std::uint64_t changing = pairs.Changing(word, found, from, to); changing != 0;) {
            const int row = static_cast<int>((64 * word + std::countr_zero(changing)) >> log);
            if (row >= to)
                return;
            if (row >= from)
                suppressor.VisitRowAlong(row);
            // The rows after it in the word.
            const std::ptrdiff_t next = ((static_cast<std::ptrdiff_t>(row) + 1) << log) - 64 * word;
            changing = next >= 64 ? 0 : changing & (~std::uint64_t{0} << next);
        }
    }
}

// The codes are independent: each takes a block of rows in turn, rows of
// ScanWords words of its plane, so that the keys the block's visits read are
// read again while still at hand. Within a block each code passes over the
// rows without linked pixels of its own. Out of line: inlined into ThinRuns,
// it leaves VisitEveryRow's loop over the codes rolled up.
[[gnu::noinline]] void VisitLinkedRows(const TThinningPlanes& planes, TRunSuppressor& suppressor,
                                       TCrossRowWalks (&walks)[3]) {
    const int end = planes.Height - 1;
    const int log = std::countr_zero(static_cast<unsigned>(TEdgeBits::RowPitch(planes.Width)));
    const int blockRows = (64 * TCrossRowWalks::ScanWords) >> log;
    const TPairs pairs(planes, log);
    for (int from = 1; from < end;) {
        const int to = std::min((from / blockRows + 1) * blockRows, end);
        VisitPairedRows(planes, suppressor, pairs, from, to);
        for (TCrossRowWalks& code : walks)
            code.VisitRows(from, to);
        from = to;
    }
}

} // namespace

// The four codes are independent, and each keeps the order of its visits
// along each line: code 90 row by row, the others 64 lines at a time. Thin
// pictures, whose rows share words, have few linked pixels in most rows:
// those are passed over a word of rows at a time.
void ThinRuns(const TThinningPlanes& planes) {
    // Without a row or column between the outermost ones nothing is visited.
    if (planes.Height < 3 || planes.Width < 3)
        return;
    TRunSuppressor suppressor(planes);
    TCrossRowWalks walks[3] = {{planes, suppressor, CrossIndices[0]},
                               {planes, suppressor, CrossIndices[1]},
                               {planes, suppressor, CrossIndices[2]}};
    if (planes.Width <= 64)
        VisitLinkedRows(planes, suppressor, walks);
    else
        VisitEveryRow(planes, suppressor, walks);
    for (TCrossRowWalks& code : walks)
        code.Finish();
}

} // namespace Edge
