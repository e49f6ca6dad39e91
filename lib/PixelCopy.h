// Moving pixels between the caller's layouts and the platform's 24-bit
// pictures, whose rows hold blue, green and red.
#pragma once

#include "Graphics.h"
#include "RowStreams.h"

#include <cannyedge/Image.h>
#include <cstddef>
#include <cstdint>

namespace Api {

// A pf24bit picture of view's colours (a grey value v becomes (v, v, v), a
// fourth byte is dropped). view has been checked and is not empty.
TBitmap ToBitmap(const cannyedge::ImageView& view);

// An RGB image of the rows rows hands out, read a few at a time straight
// into it, so that reading needs no memory beyond the image. Throws as
// rows.Read does, and std::bad_alloc.
cannyedge::Image ToRgbImage(Formats::TRowReader& rows);

} // namespace Api
