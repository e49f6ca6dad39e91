// The edge map as a one-bit TIFF (white is 1), Deflate-compressed, through
// libtiff. libtiff seeks back to finish a file, so it is made in memory (a
// one-bit map is small) and then written to the stream.

#include "FormatError.h"
#include "FormatWriters.h"
#include "PictureRows.h"
#include "TiffIo.h"

#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "TIFF";
// zlib's fastest level: a one-bit edge map compresses well at any.
constexpr int DeflateLevel = 1;

} // namespace

void WriteTiff(TStream& stream, const TBitmap& edgeMap) {
    TTiffData data;
    {
        // Little-endian on every machine ("l"), not the host's order, so
        // that the same map makes the same file everywhere.
        const TiffHandle tiff = OpenTiff(data, "wl");
        if (!tiff) {
            ThrowInvalid(Format, TiffError(data, "the file cannot be made"));
        }
        TIFF* file = tiff.get();
        const auto width = static_cast<std::uint32_t>(edgeMap.Width());
        const auto height = static_cast<std::uint32_t>(edgeMap.Height());
        const bool set = TIFFSetField(file, TIFFTAG_IMAGEWIDTH, width) &&
                         TIFFSetField(file, TIFFTAG_IMAGELENGTH, height) &&
                         TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 1) &&
                         TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 1) &&
                         TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
                         TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                         TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
                         TIFFSetField(file, TIFFTAG_ZIPQUALITY, DeflateLevel) &&
                         TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(file, 0));
        if (!set) {
            ThrowInvalid(Format, TiffError(data, "the header cannot be set"));
        }
        std::vector<std::uint8_t> bits((width + 7) / 8);
        for (std::uint32_t y = 0; y < height; ++y) {
            BitRow(edgeMap.ScanLine(static_cast<int>(y)), width, bits.data(), true);
            if (TIFFWriteScanline(file, bits.data(), y, 0) < 0) {
                ThrowInvalid(Format, TiffError(data, "a row cannot be written"));
            }
        }
        if (!TIFFWriteDirectory(file)) {
            ThrowInvalid(Format, TiffError(data, "the directory cannot be written"));
        }
    }
    if (!data.Error.empty()) {
        ThrowInvalid(Format, data.Error);
    }
    stream.WriteBuffer(data.Bytes.data(), data.Bytes.size());
}

} // namespace Formats
