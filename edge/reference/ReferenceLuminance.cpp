/*
 * Turns 24-bit pixels into luminance at the start of the reference pass and writes the finished
 * edge plane back as grey at its end, both taking their bounds from the bitmap, so the planes must
 * cover its size.
 */
#include "Luminance.h"
#include "ReferenceStages.h"

namespace Reference {

void ComputeLuminance(const TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                      std::int32_t* const* EdgePlane) {
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    for (int y = 0; y < Height; ++y) {
        const std::uint8_t* row = WorkBitmap.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            const std::int32_t L = Luminance(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            GrayPlane[y][x] = L;
            EdgePlane[y][x] = L;
        }
    }
}

void WriteBackEdges(const std::int32_t* const* EdgePlane, TBitmap& WorkBitmap) {
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = WorkBitmap.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            // Only the low eight bits survive: 255 stays 255, while 256 would become 0.
            const auto value = static_cast<std::uint8_t>(EdgePlane[y][x] & 0xFF);
            row[3 * x + 2] = value;
            row[3 * x + 1] = value;
            row[3 * x] = value;
        }
    }
}

} // namespace Reference
