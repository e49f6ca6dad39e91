// The EXIF orientation of a picture: how its stored rows are to be turned to
// show it upright.
#pragma once

#include "Graphics.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Formats {

// The Orientation tag (1 to 8) of an EXIF block (the APP1 payload after
// "Exif\0\0": a TIFF header and its first IFD), or 1 when the block holds none
// or is malformed. Every offset is checked against the block.
int ExifOrientation(std::span<const std::uint8_t> tiff) noexcept;

// The stored rows of a picture placed straight into the picture turned
// upright for an orientation tag, as OpenCV's imread turns it: 2 mirrors, 3
// turns half round, 4 flips; 5 transposes, 6 turns a quarter clockwise, 7
// transverses, 8 turns a quarter counter-clockwise. Other values leave it as
// stored. Placing each pixel where it belongs needs no second picture.
class TUprightRows {
public:
    // A black upright picture for stored pictures of width x height, which
    // NewPicture checks against maxPixels and names format in its refusal.
    TUprightRows(const char* format, std::uint64_t width, std::uint64_t height, int orientation,
                 std::uint64_t maxPixels);

    // Where stored pixel (x, y) lies, 3 bytes, and how far in bytes stored
    // pixel (x + 1, y) lies from it.
    std::uint8_t* Pixel(std::size_t x, std::size_t y) const noexcept;
    std::ptrdiff_t Step() const noexcept { return ColumnStep; }

    // Copies count BGR pixels of stored row y into place, from column x on.
    void PutRow(std::size_t y, std::size_t x, const std::uint8_t* bgr,
                std::size_t count) const noexcept;

    TBitmap Take() noexcept { return std::move(Picture); }

private:
    TBitmap Picture;
    int Orientation;
    std::size_t StoredWidth;
    std::size_t StoredHeight;
    // The upright picture's top row and the bytes from a row to the next.
    std::uint8_t* Top = nullptr;
    std::ptrdiff_t RowStep = 0;
    std::ptrdiff_t ColumnStep = 3;
};

} // namespace Formats
