#include "ThinRuns.h"

#include "CrossRowWalks.h"
#include "RunSuppressor.h"

namespace Edge {

// The four codes are independent, and each keeps the order of its visits
// along each line: code 90 row by row, the others 64 lines at a time.
void ThinRuns(const TThinningPlanes& planes) {
    TRunSuppressor suppressor(planes);
    TCrossRowWalks walks[3] = {
        {planes, suppressor, 0}, {planes, suppressor, 1}, {planes, suppressor, 3}};
    for (int row = 1; row < planes.Height - 1; ++row) {
        suppressor.VisitRowAlong(row);
        for (TCrossRowWalks& code : walks)
            code.VisitRow(row);
    }
    for (TCrossRowWalks& code : walks)
        code.Finish();
}

} // namespace Edge
