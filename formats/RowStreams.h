// Pictures read and edge maps written a few rows at a time, so that a
// picture far larger than memory goes through the pass: a reader hands out
// rows as its decoder makes them, a writer takes the map's rows as the pass
// gives them, and neither holds the whole picture.
#pragma once

#include "Classes.h"
#include "PictureFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Formats {

class TPictureInput;

// The bytes of a pixel in the rows a reader hands out: BGR, as the 24-bit
// picture has them, or one byte of grey (v standing for v, v, v) for a grey
// picture, which costs the pass a third of the memory and time to read.
enum class TRowPixels { Bgr, Grey };

// A picture's rows, top row first, each converted by the rules of
// PictureFile.h, as the whole-picture reader of its format gives them.
class TRowReader {
public:
    virtual ~TRowReader() = default;

    int Width() const noexcept { return PictureWidth; }
    int Height() const noexcept { return PictureHeight; }
    TRowPixels Pixels() const noexcept { return RowPixels; }

    // The next count rows into rows, row i at rows + i * pitch, each
    // Width() pixels of Pixels(); nothing between rows is written. Throws as
    // ReadPicture does for a picture damaged or cut short; rows already
    // handed out stay as they were. More rows than are left is EReadError
    // "Stream read error".
    virtual void Read(std::uint8_t* rows, std::ptrdiff_t pitch, int count) = 0;

protected:
    TRowReader(int width, int height, TRowPixels pixels) noexcept
        : PictureWidth(width), PictureHeight(height), RowPixels(pixels) {}

private:
    int PictureWidth;
    int PictureHeight;
    TRowPixels RowPixels;
};

// The picture at input's position, its headers read and its size checked
// against limits, its rows not yet: read as they come, under
// limits.StreamedMaxPixels, in PNG (not interlaced), PNM, PAM, BMP (top-down
// rows; bottom-up ones from a regular file by positioned reads), TIFF and
// JPEG (upright ones); read whole under limits.WholeMaxPixels and handed out
// row by row in the others. Throws as ReadPicture does for the headers.
std::unique_ptr<TRowReader> OpenRowReader(TPictureInput& input, const TReadLimits& limits = {});

// An edge map's rows written to a stream in a format, as they come.
class TRowWriter {
public:
    virtual ~TRowWriter() = default;

    // The next count rows of the map, row i at rows + i * pitch: one byte a
    // pixel, 0 or 255. Throws EWriteError when the stream fails, Exception
    // when the codec does or for rows past the last.
    virtual void Write(const std::uint8_t* rows, std::ptrdiff_t pitch, int count) = 0;
    // Completes the file once every row is written; throws Exception when
    // rows are missing.
    virtual void Finish() = 0;
};

// A writer of a width x height edge map to stream in format: the same bytes
// WritePicture writes for the map as a whole. PNG, PNM and JPEG go out as
// the rows come; TIFF and BMP (bottom row first) are put together in a
// temporary file and written at Finish; WebP (at most 16383 pixels a side) is
// held as the 24-bit map. Throws Exception when the format cannot hold a map
// of that size, before anything is written.
std::unique_ptr<TRowWriter> OpenRowWriter(TStream& stream, TPictureFormat format, int width,
                                          int height);

} // namespace Formats
