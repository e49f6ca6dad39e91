// What every row reader shares, and every row into the 24-bit picture.

#include "FormatRows.h"
#include "PictureRows.h"
#include "SysUtils.h"
#include "WholeRows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Formats {

namespace {

// Rows of grey go to the 24-bit picture through a block of this many rows.
constexpr int GreyBlockRows = 64;

} // namespace

TBitmap ReadAllRows(TRowReader& rows, const char* format) {
    if (auto* whole = dynamic_cast<TWholeRows*>(&rows)) {
        return whole->TakePicture();
    }
    const int width = rows.Width();
    const int height = rows.Height();
    // Any size the reader took: only the whole picture's own bound is left.
    CheckWholePictureSize(format, std::uint64_t(width), std::uint64_t(height), UINT64_MAX);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(width, height);
    const auto row = [&picture](int y) { return picture.ScanLine(y); };
    if (rows.Pixels() == TRowPixels::Bgr) {
        const TRowLayout layout = EvenRows(picture);
        if (layout.First != nullptr) {
            const std::ptrdiff_t pitch = layout.BottomUp ? -layout.Pitch : layout.Pitch;
            rows.Read(row(0), pitch, height);
        } else {
            for (int y = 0; y < height; ++y) {
                rows.Read(row(y), 0, 1);
            }
        }
        return picture;
    }
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> grey(w * static_cast<std::size_t>(std::min(height, GreyBlockRows)));
    for (int y = 0; y < height; y += GreyBlockRows) {
        const int count = std::min(GreyBlockRows, height - y);
        rows.Read(grey.data(), static_cast<std::ptrdiff_t>(w), count);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* from = grey.data() + static_cast<std::size_t>(i) * w;
            std::uint8_t* to = row(y + i);
            for (std::size_t x = 0; x < w; ++x, to += 3) {
                to[0] = to[1] = to[2] = from[x];
            }
        }
    }
    return picture;
}

void TFormatRows::Read(std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
    if (count < 0 || count > Height() - Done) {
        // As the JPEG and TIFF row readers refuse it.
        throw EReadError("Stream read error");
    }
    if (Failed) {
        throw std::logic_error("rows asked for after the reader failed");
    }
    if (count == 0) {
        return;
    }
    try {
        ReadRows(rows, pitch, count);
    } catch (const std::bad_alloc&) {
        Failed = true;
        throw EOutOfMemory("Out of memory");
    } catch (...) {
        Failed = true;
        throw;
    }
    Done += count;
}

} // namespace Formats
