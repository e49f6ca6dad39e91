#include "ThinRuns.h"

#include "CrossRowWalks.h"
#include "RunSuppressor.h"

#include <algorithm>
#include <bit>

namespace Edge {

namespace {

// The first row from row on, and before end, with a bit set in any plane, or
// end. For rows that share their words: a word's rows are passed over at once
// when none of them holds a bit.
int NextRowWithBits(const TEdgeBits& edges, int row, int end, int width) noexcept {
    const int pitch = TEdgeBits::RowPitch(width);
    while (row < end) {
        // The planes are whole words long, so the row starts at the same bit
        // of its word in each.
        const TBitRow first = edges.Row(0, row);
        std::uint64_t bits = first.Word[0];
        for (int index = 1; index < 4; ++index)
            bits |= edges.Row(index, row).Word[0];
        // Rows from end on, whatever their bits, are clipped.
        if (const std::uint64_t rest = bits >> first.Shift; rest != 0)
            return std::min(row + std::countr_zero(rest) / pitch, end);
        row += (64 - first.Shift) / pitch;
    }
    return end;
}

} // namespace

// The four codes are independent, and each keeps the order of its visits
// along each line: code 90 row by row, the others 64 lines at a time. A row
// with nothing set in any plane changes nothing while no code has a walk or
// a settled lane pending, so rows of a thin picture, most of them empty, are
// passed over a word at a time.
void ThinRuns(const TThinningPlanes& planes) {
    TRunSuppressor suppressor(planes);
    TCrossRowWalks walks[3] = {
        {planes, suppressor, 0}, {planes, suppressor, 1}, {planes, suppressor, 3}};
    const int end = planes.Height - 1;
    const bool sharedWords = planes.Width <= 64;
    for (int row = 1; row < end; ++row) {
        if (sharedWords && std::ranges::none_of(
                               walks, [](const TCrossRowWalks& code) { return code.Pending(); })) {
            row = NextRowWithBits(planes.Edges, row, end, planes.Width);
            if (row == end)
                break;
        }
        suppressor.VisitRowAlong(row);
        for (TCrossRowWalks& code : walks)
            code.VisitRow(row);
    }
    for (TCrossRowWalks& code : walks)
        code.Finish();
}

} // namespace Edge
