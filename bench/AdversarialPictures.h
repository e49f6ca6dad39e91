// Pictures that make naive tracing and suppression walk the same pixels again
// and again: long runs of strong pixels sharing one direction code.
#pragma once

#include "Graphics.h"

TBitmap MakeVerticalStripes(int width, int height);
TBitmap MakeHorizontalStripes(int width, int height);
// Stripes along the diagonal from upper left to lower right (code 45 edges).
TBitmap MakeFallingStripes(int width, int height);
// Stripes along the diagonal from upper right to lower left (code 135 edges).
TBitmap MakeRisingStripes(int width, int height);
// Steep brightness ramps that rise and fall across the columns, so that every
// pixel is strong and shares code 90 with the whole column.
TBitmap MakeColumnRamps(int width, int height);
// The same ramps along the diagonal.
TBitmap MakeDiagonalRamps(int width, int height);
TBitmap MakeCheckerboard(int width, int height);
// Every channel of every pixel random.
TBitmap MakeNoise(int width, int height);
// A black picture inside a white frame 16 pixels wide.
TBitmap MakeWhiteFrame(int width, int height);
// The middle half of the rows a sawtooth in brightness: one band of strong
// code-0 pixels, unbroken down every column, thousands of rows deep.
TBitmap MakeHugeBand(int width, int height);
