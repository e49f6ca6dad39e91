// A picture read whole, handed out a few rows at a time: the row reader of
// the pictures that cannot be decoded in order from the top (a rotated TIFF
// or JPEG, for instance).
#pragma once

#include "Graphics.h"
#include "RowStreams.h"

#include <memory>

namespace Formats {

std::unique_ptr<TRowReader> WholeRows(TBitmap picture);

} // namespace Formats
