// The window program's memory: what one click gives back, the next one takes.
#include "MemoryPolicy.h"

#include "DetectEdges.h"
#include "FormFixture.h"

#include <cstdint>

namespace {

struct TSpan {
    std::uintptr_t Begin;
    std::uintptr_t End;
};

// The addresses of a picture's rows, which lie bottom row first.
TSpan RowsOf(const TBitmap& picture) {
    const auto begin = reinterpret_cast<std::uintptr_t>(picture.ScanLine(picture.Height() - 1));
    return {begin, begin + static_cast<std::uintptr_t>(picture.RowStride()) *
                               static_cast<std::uintptr_t>(picture.Height())};
}

bool Overlap(const TSpan& a, const TSpan& b) {
    return a.Begin < b.End && b.Begin < a.End;
}

// Clicks as the window makes them: each takes a copy of the picture, which
// becomes the map shown, and the map shown before is let go after the new one
// is made. The third click's copy then lands in the first map's memory,
// already touched, instead of in memory the heap has to grow by.
TEST(WindowMemoryPolicy, AClickTakesTheMemoryOfTheMapTheClickBeforeLetGo) {
    SetWindowMemoryPolicy();
    const TBitmap picture = MakePicture(2000, 1500, 1);
    TBitmap shown = DetectEdges(picture);
    const TSpan first = RowsOf(shown);
    shown = DetectEdges(picture);
    shown = DetectEdges(picture);
    EXPECT_TRUE(Overlap(RowsOf(shown), first));
}

} // namespace
