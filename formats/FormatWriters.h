// The writers of JPEG, TIFF and WebP, whole and (JPEG, TIFF) by rows;
// WritePicture and OpenRowWriter pick one. PNG and PNM are written by their
// row encoders (FormatRows.h), BMP by the platform's writer.
#pragma once

#include "Classes.h"
#include "Graphics.h"
#include "RowStreams.h"

#include <memory>

namespace Formats {

void WriteJpeg(TStream& stream, const TBitmap& edgeMap);
void WriteTiff(TStream& stream, const TBitmap& edgeMap);
void WriteWebP(TStream& stream, const TBitmap& edgeMap);
// Throws EInvalidGraphic when WebP cannot hold a picture of width x height.
void CheckWebPSize(int width, int height);

// Whether a TIFF is BigTIFF: when a classic file could not hold it, or
// always.
enum class TTiffSize { Automatic, Big };

// Edge maps as the pages of one TIFF, each written a strip at a time as its
// rows come (one byte a pixel, 0 or 255), and the file written to stream by
// Finish: what WriteTiff writes for each map, and for a single map the same
// bytes.
class TTiffMapPages {
public:
    explicit TTiffMapPages(TStream& stream, TTiffSize size = TTiffSize::Automatic);
    ~TTiffMapPages();
    TTiffMapPages(const TTiffMapPages&) = delete;
    TTiffMapPages& operator=(const TTiffMapPages&) = delete;

    // Begins a page of width x height, ending the one before.
    void BeginPage(int width, int height);
    // A whole map as the next page, each pixel white where its luminance is
    // at least 128.
    void AddPage(const TBitmap& edgeMap);
    void Write(const std::uint8_t* rows, std::ptrdiff_t pitch, int count);
    // Ends the last page and writes the file. Every page must have all its
    // rows; a map cut short is refused.
    void Finish();

    struct TState;

private:
    void EndPage();
    std::unique_ptr<TState> State;
};

// A grey JPEG at quality 95, written by libjpeg a few rows at a time: the
// bytes WriteJpeg writes.
std::unique_ptr<TRowWriter> OpenJpegRowWriter(TStream& stream, int width, int height);

// A 24-bit BMP map, its rows put in place bottom row first in a temporary
// file as they come, and the file written to stream by Finish: the bytes
// WritePicture writes.
std::unique_ptr<TRowWriter> OpenBmpRowWriter(TStream& stream, int width, int height);

std::unique_ptr<TRowWriter> OpenTiffRowWriter(TStream& stream, int width, int height,
                                              TTiffSize size = TTiffSize::Automatic);

} // namespace Formats
