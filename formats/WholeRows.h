// A picture read whole, handed out a few rows at a time: the row reader of
// the pictures that cannot be decoded in order from the top (a rotated TIFF
// or JPEG, an interlaced PNG, a bottom-up BMP from a pipe, a WebP).
#pragma once

#include "FormatRows.h"
#include "Graphics.h"
#include "RowStreams.h"

#include <memory>

namespace Formats {

class TWholeRows final : public TFormatRows {
public:
    explicit TWholeRows(TBitmap picture);

    // The picture itself, for a reader of the whole picture, which then needs
    // no copy of it; no row is read after.
    TBitmap TakePicture() noexcept;

private:
    void ReadRows(std::uint8_t* rows, std::ptrdiff_t pitch, int count) override;

    TBitmap Picture;
};

std::unique_ptr<TRowReader> WholeRows(TBitmap picture);

} // namespace Formats
