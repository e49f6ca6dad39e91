// The row readers and encoders of the formats, which the dispatch in
// ReadPicture.cpp and PictureFormat.cpp picks from, reading and writing
// whole or by rows: one decoder and one encoder per format, whichever way
// the picture goes.
#pragma once

#include "Classes.h"
#include "FormatError.h"
#include "Graphics.h"
#include "RowStreams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Formats {

// What every format's row reader shares: a count past the picture's end is
// refused, a reader that failed hands out nothing more, and memory that
// cannot be had is EOutOfMemory, as ReadPicture reports it.
class TFormatRows : public TRowReader {
public:
    void Read(std::uint8_t* rows, std::ptrdiff_t pitch, int count) final;

    // Rows handed out so far.
    int RowsRead() const noexcept { return Done; }

protected:
    TFormatRows(int width, int height, TRowPixels pixels) noexcept
        : TRowReader(width, height, pixels) {}

    // The next count rows, count at least 1 and no more than are left.
    virtual void ReadRows(std::uint8_t* rows, std::ptrdiff_t pitch, int count) = 0;

private:
    int Done = 0;
    bool Failed = false;
};

// Every row of the picture into the 24-bit picture, grey ones as R = G = B;
// a picture the reader holds whole is taken as it is, with no copy. One of
// more than MaxPixels, which no picture held whole may have, is refused as
// CheckWholePictureSize refuses it, naming format, before anything is
// allocated.
TBitmap ReadAllRows(TRowReader& rows, const char* format);

// The row readers of the formats that stream, each taking the input at its
// signature, its headers read and its size checked against limits.
// How PNG's picture data is decoded: 8-bit pictures that are not interlaced
// by zlib and our own unfiltering (PngData.h), or every one by libspng.
enum class TPngDecoding { OwnFilters, Libspng };
std::unique_ptr<TRowReader> OpenPngRows(TPictureInput& input, const TReadLimits& limits,
                                        TPngDecoding decoding);
std::unique_ptr<TRowReader> OpenPngRows(TPictureInput& input, const TReadLimits& limits);
std::unique_ptr<TRowReader> OpenPnmRows(TPictureInput& input, const TReadLimits& limits);
std::unique_ptr<TRowReader> OpenBmpRows(TPictureInput& input, const TReadLimits& limits);

// An encoder of a format that goes a row at a time, taking rows of either
// kind of pixel: an edge map's rows of grey (TRowWriter) or a picture's rows
// of BGR (WritePicture), converted by the same rules (PictureFile.h).
class TRowEncoder {
public:
    virtual ~TRowEncoder() = default;
    // The next row, Width pixels of pixels.
    virtual void Encode(const std::uint8_t* row, TRowPixels pixels) = 0;
};

// Counts the rows a writer is given against the map's height, refusing as
// the JPEG and TIFF row writers refuse.
class TRowCount {
public:
    TRowCount(const char* format, int height) noexcept : Format(format), Height(height) {}

    // Takes count more rows; throws when they go past the last.
    void Take(int count) {
        if (count < 0 || count > Height - Done) {
            ThrowInvalid(Format, "more rows than the map has");
        }
        Done += count;
    }
    // Throws unless every row was taken.
    void CheckComplete() const {
        if (Done != Height) {
            ThrowInvalid(Format, "the map ends before its last row");
        }
    }
    int Taken() const noexcept { return Done; }

private:
    const char* Format;
    int Height;
    int Done = 0;
};

std::unique_ptr<TRowEncoder> NewPngEncoder(TStream& stream, int width, int height);
// kind 4 (PBM), 5 (PGM) or 6 (PPM), binary.
std::unique_ptr<TRowEncoder> NewPnmEncoder(TStream& stream, int width, int height, int kind);

} // namespace Formats
