// TIFF through libtiff. Grey, palette, RGB and CMYK pictures of 1 to 16 bits,
// in strips or tiles, chunky or planar, are converted here by the common rule;
// libtiff's own RGBA conversion takes every other photometric (YCbCr, CIE Lab,
// LogLuv, ...). A regular file is read in place; a TIFF from a pipe, which
// libtiff must seek in, is read whole first, up to a fixed bound.

#include "FormatError.h"
#include "FormatReaders.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PictureRows.h"
#include "TiffIo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "TIFF";

// A TIFF from a pipe is held in memory whole: at most this much.
constexpr std::size_t StreamLimit = std::size_t{1} << 31;
// Samples a pixel may have in the pictures converted here.
constexpr int MaxSamples = 8;

// How the samples of a picture map to BGR.
struct TSampleLayout {
    int Photometric = 0;
    int Bits = 0;
    int Samples = 0;
    bool Planar = false;
    // A palette picture's colours, 8 bits each.
    std::array<std::array<std::uint8_t, 256>, 3> Palette{};
};

// Sample i of a packed row: 1, 2 or 4 bits from the top of each byte, 8 bits,
// or 16 bits in the host's order (libtiff swaps them when reading).
std::uint32_t SampleAt(const std::uint8_t* row, std::size_t i, int bits) noexcept {
    switch (bits) {
    case 8:
        return row[i];
    case 16: {
        std::uint16_t value = 0;
        std::memcpy(&value, row + 2 * i, 2);
        return value;
    }
    default: {
        const std::size_t bit = i * static_cast<std::size_t>(bits);
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << bits) - 1);
    }
    }
}

std::uint8_t Level(std::uint32_t sample, int bits) noexcept {
    return bits == 16 ? Scale16(sample) : ScaleSample(sample, (1u << bits) - 1);
}

// Converts count pixels of a packed row into bgr. plane is the plane a planar
// row holds, or -1 for a chunky row holding every sample.
void ConvertRow(const TSampleLayout& layout, const std::uint8_t* row, std::size_t count, int plane,
                std::uint8_t* bgr) {
    const int bits = layout.Bits;
    const std::size_t step = plane < 0 ? static_cast<std::size_t>(layout.Samples) : 1;
    const std::uint32_t maxSample = bits == 16 ? 65535 : (1u << bits) - 1;
    for (std::size_t x = 0; x < count; ++x, bgr += 3) {
        const std::size_t at = x * step;
        switch (layout.Photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE: {
            std::uint32_t sample = SampleAt(row, at, bits);
            if (layout.Photometric == PHOTOMETRIC_MINISWHITE) {
                sample = maxSample - sample;
            }
            bgr[0] = bgr[1] = bgr[2] = Level(sample, bits);
            break;
        }
        case PHOTOMETRIC_PALETTE: {
            const std::uint32_t index = SampleAt(row, at, bits);
            bgr[0] = layout.Palette[2][index];
            bgr[1] = layout.Palette[1][index];
            bgr[2] = layout.Palette[0][index];
            break;
        }
        case PHOTOMETRIC_RGB:
            if (plane < 0) {
                bgr[0] = Level(SampleAt(row, at + 2, bits), bits);
                bgr[1] = Level(SampleAt(row, at + 1, bits), bits);
                bgr[2] = Level(SampleAt(row, at, bits), bits);
            } else if (plane < 3) {
                bgr[2 - plane] = Level(SampleAt(row, at, bits), bits);
            }
            break;
        default: // CMYK: each plane of a planar picture is kept as ink first
            if (plane < 0) {
                const std::uint8_t black = Level(SampleAt(row, at + 3, bits), bits);
                bgr[0] = InkToLight(Level(SampleAt(row, at + 2, bits), bits), black);
                bgr[1] = InkToLight(Level(SampleAt(row, at + 1, bits), bits), black);
                bgr[2] = InkToLight(Level(SampleAt(row, at, bits), bits), black);
            } else if (plane < 3) {
                bgr[2 - plane] = Level(SampleAt(row, at, bits), bits);
            } else if (plane == 3) {
                const std::uint8_t black = Level(SampleAt(row, at, bits), bits);
                for (int c = 0; c < 3; ++c) {
                    bgr[c] = InkToLight(bgr[c], black);
                }
            }
            break;
        }
    }
}

// The palette in 8 bits: the high byte of each entry, unless every entry is
// below 256, as old writers stored them (libtiff's own rule).
void ReadPalette(TIFF* tiff, TSampleLayout& layout) {
    std::uint16_t* maps[3] = {};
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &maps[0], &maps[1], &maps[2])) {
        ThrowInvalid(Format, "a palette picture without a colour map");
    }
    const std::size_t entries = std::size_t{1} << layout.Bits;
    bool eightBit = true;
    for (const std::uint16_t* map : maps) {
        eightBit =
            eightBit && std::all_of(map, map + entries, [](std::uint16_t v) { return v < 256; });
    }
    for (int c = 0; c < 3; ++c) {
        for (std::size_t i = 0; i < entries; ++i) {
            layout.Palette[c][i] =
                static_cast<std::uint8_t>(eightBit ? maps[c][i] : maps[c][i] >> 8);
        }
    }
}

// True when the picture is one ConvertRow takes; fills layout.
bool ConvertedHere(TIFF* tiff, TSampleLayout& layout) {
    std::uint16_t photometric = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t inkSet = INKSET_CMYK;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
        return false;
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && bits == 8 &&
        planar == PLANARCONFIG_CONTIG) {
        // libjpeg turns the samples into RGB as it decodes them.
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    int needed = 0;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        needed = 1;
        break;
    case PHOTOMETRIC_PALETTE:
        needed = bits <= 8 ? 1 : 0;
        break;
    case PHOTOMETRIC_RGB:
        needed = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        needed = inkSet == INKSET_CMYK ? 4 : 0;
        break;
    default:
        break;
    }
    const bool bitsKnown = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    if (needed == 0 || samples < needed || samples > MaxSamples || !bitsKnown ||
        sampleFormat != SAMPLEFORMAT_UINT) {
        return false;
    }
    layout.Photometric = photometric;
    layout.Bits = bits;
    layout.Samples = samples;
    layout.Planar = planar == PLANARCONFIG_SEPARATE && samples > 1;
    if (photometric == PHOTOMETRIC_PALETTE) {
        ReadPalette(tiff, layout);
    }
    return true;
}

// Planes of a planar picture hold one sample each; the ones past those that
// carry colour (alpha and other extras) are skipped.
int PlanesToRead(const TSampleLayout& layout) {
    if (!layout.Planar) {
        return 1;
    }
    switch (layout.Photometric) {
    case PHOTOMETRIC_RGB:
        return 3;
    case PHOTOMETRIC_SEPARATED:
        return 4;
    default:
        return 1;
    }
}

void ReadStrips(TIFF* tiff, TTiffData& data, const TSampleLayout& layout, TBitmap& picture) {
    const std::uint32_t height = static_cast<std::uint32_t>(picture.Height());
    const std::size_t width = static_cast<std::size_t>(picture.Width());
    std::uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    const tmsize_t stripBytes = TIFFStripSize(tiff);
    if (rowBytes <= 0 || stripBytes <= 0) {
        ThrowInvalid(Format, TiffError(data, "the strip size cannot be computed"));
    }
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(stripBytes));
    const int planes = PlanesToRead(layout);
    for (int plane = 0; plane < planes; ++plane) {
        for (std::uint32_t top = 0; top < height; top += rowsPerStrip) {
            const std::uint32_t rows = std::min(rowsPerStrip, height - top);
            const tmsize_t wanted = rowBytes * rows;
            const uint32_t index = TIFFComputeStrip(tiff, top, static_cast<std::uint16_t>(plane));
            if (TIFFReadEncodedStrip(tiff, index, strip.data(), wanted) < wanted) {
                ThrowInvalid(Format, TiffError(data, "a strip cannot be read"));
            }
            for (std::uint32_t r = 0; r < rows; ++r) {
                ConvertRow(layout, strip.data() + static_cast<std::size_t>(rowBytes) * r, width,
                           layout.Planar ? plane : -1, picture.ScanLine(static_cast<int>(top + r)));
            }
        }
    }
}

void ReadTiles(TIFF* tiff, TTiffData& data, const TSampleLayout& layout, TBitmap& picture) {
    const std::uint32_t height = static_cast<std::uint32_t>(picture.Height());
    const std::uint32_t width = static_cast<std::uint32_t>(picture.Width());
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t rowBytes = TIFFTileRowSize(tiff);
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    if (tileWidth == 0 || tileHeight == 0 || rowBytes <= 0 || tileBytes <= 0) {
        ThrowInvalid(Format, TiffError(data, "the tile size cannot be computed"));
    }
    // A tile may stick out of the picture, but not by more than a picture.
    if (std::uint64_t{tileWidth} * tileHeight > MaxPixels) {
        ThrowInvalid(Format, "the tiles are too large");
    }
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
    const int planes = PlanesToRead(layout);
    for (int plane = 0; plane < planes; ++plane) {
        for (std::uint32_t top = 0; top < height; top += tileHeight) {
            for (std::uint32_t left = 0; left < width; left += tileWidth) {
                const uint32_t index =
                    TIFFComputeTile(tiff, left, top, 0, static_cast<std::uint16_t>(plane));
                if (TIFFReadEncodedTile(tiff, index, tile.data(), tileBytes) < tileBytes) {
                    ThrowInvalid(Format, TiffError(data, "a tile cannot be read"));
                }
                const std::uint32_t rows = std::min(tileHeight, height - top);
                const std::uint32_t columns = std::min(tileWidth, width - left);
                for (std::uint32_t r = 0; r < rows; ++r) {
                    ConvertRow(layout, tile.data() + static_cast<std::size_t>(rowBytes) * r,
                               columns, layout.Planar ? plane : -1,
                               picture.ScanLine(static_cast<int>(top + r)) + 3 * std::size_t(left));
                }
            }
        }
    }
}

// Every other photometric, through libtiff's RGBA conversion. The file's own
// orientation is asked for, so that rows come in the order they are stored,
// as in the pictures converted above.
void ReadRgba(TIFF* tiff, TTiffData& data, TBitmap& picture) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message)) {
        ThrowInvalid(Format, message);
    }
    const std::size_t width = static_cast<std::size_t>(picture.Width());
    const std::size_t height = static_cast<std::size_t>(picture.Height());
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    std::vector<std::uint32_t> raster(width * height);
    if (!TIFFReadRGBAImageOriented(tiff, static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height), raster.data(), orientation,
                                   1)) {
        ThrowInvalid(Format, TiffError(data, "the picture cannot be read"));
    }
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(static_cast<int>(y));
        const std::uint32_t* from = raster.data() + y * width;
        for (std::size_t x = 0; x < width; ++x, row += 3) {
            row[0] = static_cast<std::uint8_t>(TIFFGetB(from[x]));
            row[1] = static_cast<std::uint8_t>(TIFFGetG(from[x]));
            row[2] = static_cast<std::uint8_t>(TIFFGetR(from[x]));
        }
    }
}

} // namespace

TBitmap ReadTiff(TPictureInput& input) {
    TTiffData data;
    if (input.Regular() && input.Position() == 0) {
        data.Input = &input;
        data.InputSize = input.Size();
    } else {
        bool overLimit = false;
        data.Bytes = input.ReadRest(StreamLimit, overLimit);
        if (overLimit) {
            ThrowInvalid(Format, "a TIFF read from a pipe may hold at most 2 GiB");
        }
    }
    const TiffHandle tiff = OpenTiff(data, "r");
    if (!tiff) {
        ThrowInvalid(Format, TiffError(data, "the file cannot be opened"));
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TBitmap picture = NewPicture(Format, width, height);
    TSampleLayout layout;
    if (!ConvertedHere(tiff.get(), layout)) {
        ReadRgba(tiff.get(), data, picture);
    } else if (TIFFIsTiled(tiff.get())) {
        ReadTiles(tiff.get(), data, layout, picture);
    } else {
        ReadStrips(tiff.get(), data, layout, picture);
    }
    return picture;
}

} // namespace Formats
