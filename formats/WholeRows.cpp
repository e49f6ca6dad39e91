/*
 * Keeps a decoded picture and serves its rows by copying them out as 24-bit BGR, starting from the
 * base class's count of rows read.
 */
#include "WholeRows.h"

#include <cstring>
#include <utility>

namespace Formats {

// The base is initialised first, so the size is taken before the picture is moved from.
TWholeRows::TWholeRows(TBitmap picture)
    : TFormatRows(picture.Width(), picture.Height(), TRowPixels::Bgr), Picture(std::move(picture)) {
}

TBitmap TWholeRows::TakePicture() noexcept {
    return std::move(Picture);
}

void TWholeRows::ReadRows(std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
    const std::size_t bytes = 3 * static_cast<std::size_t>(Width());
    const TBitmap& picture = Picture;
    for (int i = 0; i < count; ++i) {
        std::memcpy(rows + i * pitch, picture.ScanLine(RowsRead() + i), bytes);
    }
}

std::unique_ptr<TRowReader> WholeRows(TBitmap picture) {
    return std::make_unique<TWholeRows>(std::move(picture));
}

} // namespace Formats
