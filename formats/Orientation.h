// The EXIF orientation of a picture: how its stored rows are to be turned to
// show it upright.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <span>

namespace Formats {

// The Orientation tag (1 to 8) of an EXIF block (the APP1 payload after
// "Exif\0\0": a TIFF header and its first IFD), or 1 when the block holds none
// or is malformed. Every offset is checked against the block.
int ExifOrientation(std::span<const std::uint8_t> tiff) noexcept;

// The picture turned upright for an orientation tag, as OpenCV's imread does:
// 2 mirrors, 3 turns half round, 4 flips; 5 transposes, 6 turns a quarter
// clockwise, 7 transverses, 8 turns a quarter counter-clockwise. Other values
// leave it as it is.
TBitmap ApplyOrientation(TBitmap picture, int orientation);

} // namespace Formats
