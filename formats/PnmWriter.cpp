// The edge map as binary PBM (1 is black), PGM or PPM, a row at a time.

#include "FormatWriters.h"
#include "PictureRows.h"

#include <string>
#include <vector>

namespace Formats {

void WritePnm(TStream& stream, const TBitmap& edgeMap, int kind) {
    const std::size_t width = static_cast<std::size_t>(edgeMap.Width());
    // Built by appending: GCC 12 warns falsely about "P" + std::string.
    std::string header("P");
    header.append(std::to_string(kind))
        .append("\n")
        .append(std::to_string(width))
        .append(" ")
        .append(std::to_string(edgeMap.Height()))
        .append("\n");
    if (kind != 4) {
        header += "255\n";
    }
    stream.WriteBuffer(header.data(), header.size());
    const std::size_t rowBytes = kind == 4 ? (width + 7) / 8 : kind == 5 ? width : 3 * width;
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < edgeMap.Height(); ++y) {
        const std::uint8_t* bgr = edgeMap.ScanLine(y);
        if (kind == 4) {
            BitRow(bgr, width, row.data(), false);
        } else if (kind == 5) {
            GreyRow(bgr, width, row.data());
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                row[3 * x] = bgr[3 * x + 2];
                row[3 * x + 1] = bgr[3 * x + 1];
                row[3 * x + 2] = bgr[3 * x];
            }
        }
        stream.WriteBuffer(row.data(), row.size());
    }
}

} // namespace Formats
