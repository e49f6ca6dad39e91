// Run-length encoded pixels (RLE8 and RLE4), decoded straight to 24 bits so
// that pixels the codes never paint stay black whatever the palette holds.
#pragma once

#include "BmpError.h"
#include "BmpImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Bmp {

// Decodes a bottom-up picture of width x height (already checked against
// MaxPixels) into a pf24bit image. Runs, absolute runs and deltas that reach
// past the right edge are clipped there; decoding ends at the end-of-bitmap
// code or once the codes move past the top row. Data that ends before either
// is Truncated.
Error DecodeRle(std::span<const std::uint8_t> data, int width, int height, bool fourBits,
                const std::vector<TRGBQuad>& palette, Image& image);

} // namespace Bmp
