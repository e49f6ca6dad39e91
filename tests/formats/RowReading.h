// Reading a row reader's rows a few at a time, and comparing them with the
// picture the whole reader gives.
#pragma once

#include "Graphics.h"
#include "RowStreams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace FormatTests {

// The first row where reading rows chunk at a time differs from want, as
// text, or "" when every row is the same (a grey row holding each pixel's
// B = G = R once). The rows go through a pitch wider
// than a row, with bytes between rows that must stay as they were.
inline std::string FirstRowDifference(Formats::TRowReader& rows, const TBitmap& want, int chunk) {
    if (rows.Width() != want.Width() || rows.Height() != want.Height()) {
        return "size " + std::to_string(rows.Width()) + "x" + std::to_string(rows.Height()) +
               ", expected " + std::to_string(want.Width()) + "x" + std::to_string(want.Height());
    }
    // Grey rows hold B = G = R of each pixel, once.
    const bool grey = rows.Pixels() == Formats::TRowPixels::Grey;
    constexpr std::uint8_t Guard = 0xA5;
    const std::size_t rowBytes = std::size_t(want.Width()) * (grey ? 1 : 3);
    const auto pitch = static_cast<std::ptrdiff_t>(rowBytes + 13);
    std::vector<std::uint8_t> band(std::size_t(pitch) * std::size_t(chunk), Guard);
    for (int top = 0; top < want.Height(); top += chunk) {
        const int count = std::min(chunk, want.Height() - top);
        rows.Read(band.data(), pitch, count);
        for (int r = 0; r < count; ++r) {
            const std::uint8_t* row = band.data() + pitch * r;
            const std::uint8_t* wanted = want.ScanLine(top + r);
            bool same = true;
            for (std::size_t x = 0; grey && x < rowBytes; ++x) {
                const std::uint8_t* pixel = wanted + 3 * x;
                same = same && row[x] == pixel[0] && row[x] == pixel[1] && row[x] == pixel[2];
            }
            if (!grey) {
                same = std::memcmp(row, wanted, rowBytes) == 0;
            }
            if (!same) {
                return "row " + std::to_string(top + r) + " in chunks of " + std::to_string(chunk) +
                       (grey ? " (grey)" : "");
            }
            if (std::any_of(row + rowBytes, row + pitch,
                            [](std::uint8_t b) { return b != Guard; })) {
                return "bytes past row " + std::to_string(top + r) + " written";
            }
        }
    }
    return "";
}

} // namespace FormatTests
