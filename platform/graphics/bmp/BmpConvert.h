// Conversion of any held picture to 24 bits a pixel.
#pragma once

#include "BmpImage.h"

namespace Bmp {

// Palette formats go through the palette (indexes beyond it are black),
// 16- and 32-bit formats through their masks with each channel scaled to
// 0..255; alpha is dropped. A pf24bit source gives a copy.
Image ConvertTo24(const Image& source);

} // namespace Bmp
