// A generated stand-in for a photograph: tiles of smooth gradients, clouds,
// shapes, woven textures and foliage under a little sensor noise.
#pragma once

#include "Graphics.h"

#include <cstdint>

TBitmap MakePhotoMosaic(int width, int height, std::uint64_t seed);
