#include "ThinRuns.h"

#include "CrossRowWalks.h"
#include "LinkedRows.h"
#include "RunSuppressor.h"

#include <algorithm>
#include <hwy/cache_control.h>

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

// A row without a linked pixel of some code changes nothing for that code,
// as long as the code has no walk going and no lane settled: every visit in
// it gathers nothing, starts no walk and settles nothing. While no code has
// anything pending, the rows without any linked pixel are passed over.
void VisitLinkedRows(const TThinningPlanes& planes, TRunSuppressor& suppressor,
                     TCrossRowWalks (&walks)[3]) {
    const int end = planes.Height - 1;
    TLinkedRows linked(planes.Edges, planes.Height, planes.Width);
    const auto pending = [](const TCrossRowWalks& code) { return code.Pending(); };
    // The keys of the rows visited are read in order but far apart, too far
    // for the processor to fetch them ahead unasked: they are asked for some
    // 2 KiB ahead.
    const int fetchAhead = std::max(1, 1024 / planes.Width);
    for (int row = 1; row < end; ++row) {
        unsigned linkedPlanes = 0;
        if (std::ranges::none_of(walks, pending)) {
            const TLinkedRows::TRow next = linked.Next(row, end);
            if (next.Row == end)
                break;
            row = next.Row;
            linkedPlanes = next.Planes;
        } else {
            linkedPlanes = linked.Planes(row);
        }
        const std::uint16_t* ahead = planes.KeyRow(std::min(row + fetchAhead, end));
        hwy::Prefetch(ahead);
        hwy::Prefetch(ahead + planes.Width - 1);
        if ((linkedPlanes >> 2) & 1)
            suppressor.VisitRowAlong(row);
        for (int k = 0; k < 3; ++k) {
            if (walks[k].Pending() || ((linkedPlanes >> CrossIndices[k]) & 1) != 0)
                walks[k].VisitRow(row);
        }
    }
}

} // namespace

// The four codes are independent, and each keeps the order of its visits
// along each line: code 90 row by row, the others 64 lines at a time. Thin
// pictures, whose rows share words, have few linked pixels in most rows:
// their rows are looked at through TLinkedRows.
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
