// TIFF through libtiff. Grey, palette, RGB and CMYK pictures of 1 to 16 bits
// a sample and any number of samples, in strips or tiles, chunky or planar,
// are converted here by the common rule; libtiff's own RGBA conversion takes
// every other photometric (YCbCr, CIE Lab, LogLuv, ...), a band of rows at a
// time. Every buffer is sized by what a strip, a row of tiles or a row holds,
// and refused beyond the working memory, so that an upright page is read a
// few rows at a time in bounded memory; the Orientation tag is applied as
// the rows of a whole picture are placed. A regular file is read in place; a
// TIFF from a pipe, which libtiff must seek in, is copied to an unnamed
// temporary file first.

#include "FormatError.h"
#include "FormatReaders.h"
#include "FormatRows.h"
#include "Orientation.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PictureRows.h"
#include "TiffIo.h"
#include "TiffPages.h"
#include "WholeRows.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "TIFF";

// A TIFF from a pipe may be at most this long.
constexpr std::uint64_t StreamLimit = std::uint64_t{1} << 31;
// Rows of libtiff's RGBA conversion at a time take at most this much.
constexpr std::uint64_t RgbaBandBytes = std::uint64_t{32} << 20;

// How the samples of a picture map to BGR.
struct TSampleLayout {
    int Photometric = 0;
    int Bits = 0;
    int Samples = 0;
    bool Planar = false;
    // A palette picture's colours, 8 bits each.
    std::array<std::array<std::uint8_t, 256>, 3> Palette{};
};

// Sample i of a packed row: 8 bits, 16 bits in the host's order (libtiff
// swaps them when reading), or any other width from 1 to 16 bits packed high
// bit first, as the format packs them whatever the byte order.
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
        // The three bytes the sample lies in (the last only where it reaches).
        const std::size_t byte = bit / 8;
        const int spanned = static_cast<int>((bit % 8 + static_cast<std::size_t>(bits) + 7) / 8);
        std::uint32_t window = 0;
        for (int b = 0; b < 3; ++b) {
            window = window << 8 | (b < spanned ? row[byte + static_cast<std::size_t>(b)] : 0u);
        }
        const int shift = 24 - static_cast<int>(bit % 8) - bits;
        return (window >> shift) & ((1u << bits) - 1);
    }
    }
}

std::uint8_t Level(std::uint32_t sample, int bits) noexcept {
    return bits == 16 ? Scale16(sample) : ScaleSample(sample, (1u << bits) - 1);
}

// Converts count pixels of a packed row into the pixels from bgr on, step
// bytes apart. plane is the plane a planar row holds, or -1 for a chunky row
// holding every sample. A grey picture's pixels may be had as one byte of
// grey each (greyOut).
void ConvertRow(const TSampleLayout& layout, const std::uint8_t* row, std::size_t count, int plane,
                std::uint8_t* bgr, std::ptrdiff_t step, bool greyOut = false) {
    const int bits = layout.Bits;
    const std::size_t samples = plane < 0 ? static_cast<std::size_t>(layout.Samples) : 1;
    const std::uint32_t maxSample = (1u << bits) - 1;
    const bool grey = layout.Photometric == PHOTOMETRIC_MINISBLACK ||
                      layout.Photometric == PHOTOMETRIC_MINISWHITE;
    if (grey && bits == 8) {
        // Scans and microscope pictures are mostly 8-bit grey, the level its
        // own sample: a loop of their own keeps reading them at the speed of
        // memory rather than of the general conversion below.
        const std::uint8_t flip = layout.Photometric == PHOTOMETRIC_MINISWHITE ? 255 : 0;
        if (greyOut && step == 1 && samples == 1 && flip == 0) {
            std::memcpy(bgr, row, count);
            return;
        }
        for (std::size_t x = 0; x < count; ++x, bgr += step) {
            bgr[0] = static_cast<std::uint8_t>(row[x * samples] ^ flip);
            if (!greyOut) {
                bgr[1] = bgr[2] = bgr[0];
            }
        }
        return;
    }
    if (grey && bits == 1 && samples == 1) {
        // And one-bit scans of documents: each bit black or white.
        const std::uint8_t white = layout.Photometric == PHOTOMETRIC_MINISWHITE ? 0 : 255;
        for (std::size_t x = 0; x < count; ++x, bgr += step) {
            bgr[0] = (row[x / 8] >> (7 - x % 8)) & 1 ? white : static_cast<std::uint8_t>(~white);
            if (!greyOut) {
                bgr[1] = bgr[2] = bgr[0];
            }
        }
        return;
    }
    if (layout.Photometric == PHOTOMETRIC_RGB && bits == 8 && plane < 0 && samples == 3 &&
        step == 3) {
        // So too 8-bit RGB, the colour pictures' usual kind.
        std::memcpy(bgr, row, 3 * count);
        SwapRedBlue(bgr, count);
        return;
    }
    for (std::size_t x = 0; x < count; ++x, bgr += step) {
        const std::size_t at = x * samples;
        switch (layout.Photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE: {
            std::uint32_t sample = SampleAt(row, at, bits);
            if (layout.Photometric == PHOTOMETRIC_MINISWHITE) {
                sample = maxSample - sample;
            }
            bgr[0] = Level(sample, bits);
            if (!greyOut) {
                bgr[1] = bgr[2] = bgr[0];
            }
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
    if (needed == 0 || samples < needed || bits < 1 || bits > 16 ||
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

bool BeyondTheFile(TIFF* tiff, const TTiffData& data, std::uint32_t strile) {
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, strile);
    const std::uint64_t count = TIFFGetStrileByteCount(tiff, strile);
    return offset >= data.Size() || count > data.Size() - offset;
}

// Why a strip or tile cannot be read, in the reader's terms rather than
// libtiff's (which count rows from 2^32 - 1 at times): its data lies past the
// file's end, or it does not decode.
[[noreturn]] void ThrowUnreadable(TIFF* tiff, const TTiffData& data, std::uint32_t strile) {
    if (BeyondTheFile(tiff, data, strile)) {
        ThrowTruncated(Format);
    }
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const char* name = nullptr;
    switch (compression) {
    case COMPRESSION_NONE:
        name = "uncompressed";
        break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        name = "Deflate";
        break;
    default: {
        const TIFFCodec* codec = TIFFFindCODEC(compression);
        name = codec != nullptr ? codec->name : "unknown compression";
        break;
    }
    }
    ThrowInvalid(Format, std::string("the picture data is corrupt (") + name + ")");
}

struct TRgbaImage : TIFFRGBAImage {
    TRgbaImage() : TIFFRGBAImage{} {}
    ~TRgbaImage() {
        if (Begun) {
            TIFFRGBAImageEnd(this);
        }
    }
    TRgbaImage(const TRgbaImage&) = delete;
    TRgbaImage& operator=(const TRgbaImage&) = delete;
    bool Begun = false;
};

// The unread rest of a stream, in an unnamed temporary file that closes with
// the input: libtiff seeks, and a file keeps memory free of the TIFF's size.
int CopyToTemporaryFile(TPictureInput& input) {
    const int fd = OpenUnnamedTemporaryFile("for a TIFF read from a pipe");
    std::vector<std::uint8_t> piece(TPictureInput::BufferSize);
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t got = input.Read(piece.data(), piece.size());
        if (got == 0) {
            return fd;
        }
        total += got;
        if (total > StreamLimit) {
            ::close(fd);
            ThrowInvalid(Format, "a TIFF read from a pipe may hold at most 2 GiB");
        }
        for (std::size_t done = 0; done < got;) {
            const ssize_t put = ::write(fd, piece.data() + done, got - done);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                ::close(fd);
                throw EWriteError("Cannot write a temporary file for a TIFF read from a pipe");
            }
            done += static_cast<std::size_t>(put);
        }
    }
}

// A number of size bytes in the file's byte order.
std::uint64_t Number(const std::uint8_t* bytes, int size, bool little) noexcept {
    std::uint64_t result = 0;
    for (int i = 0; i < size; ++i) {
        result = result << 8 | bytes[little ? size - 1 - i : i];
    }
    return result;
}

// What the file's header says: its byte order, classic or BigTIFF, and where
// the first directory lies; nothing for a header cut short.
struct TTiffHeader {
    bool Little = false;
    bool Big = false;
    std::uint64_t Directory = 0;
};

std::optional<TTiffHeader> ReadHeader(const TPictureInput& file) {
    std::uint8_t header[16] = {};
    const std::size_t got = file.PositionedRead(header, sizeof header, 0);
    TTiffHeader result;
    result.Little = header[0] == 'I';
    result.Big = Number(header + 2, 2, result.Little) == 43;
    if (got < (result.Big ? 16u : 8u)) {
        return std::nullopt;
    }
    result.Directory =
        result.Big ? Number(header + 8, 8, result.Little) : Number(header + 4, 4, result.Little);
    return result;
}

// The size the first directory declares, checked before libtiff reads the
// directory: libtiff refuses sides near 2^32 only with "Integer overflow".
// Anything it cannot find here is left to libtiff. The limit is maxPixels, or
// uprightMaxPixels for a picture stored upright.
void CheckDeclaredSize(const TPictureInput& file, std::uint64_t maxPixels,
                       std::uint64_t uprightMaxPixels) {
    const std::optional<TTiffHeader> header = ReadHeader(file);
    if (!header) {
        return;
    }
    const bool little = header->Little;
    const int countSize = header->Big ? 8 : 2;
    const std::size_t entrySize = header->Big ? 20 : 12;
    const int fieldSize = header->Big ? 8 : 4;
    std::uint8_t count[8] = {};
    if (file.PositionedRead(count, std::size_t(countSize), header->Directory) <
        std::size_t(countSize)) {
        return;
    }
    // Real directories hold a few dozen entries; the size comes first.
    const std::uint64_t entries = std::min<std::uint64_t>(Number(count, countSize, little), 1024);
    std::vector<std::uint8_t> fields(static_cast<std::size_t>(entries) * entrySize);
    const std::size_t read = file.PositionedRead(fields.data(), fields.size(),
                                                 header->Directory + std::uint64_t(countSize));
    std::uint64_t sides[2] = {0, 0};
    std::uint64_t orientation = ORIENTATION_TOPLEFT;
    for (std::size_t at = 0; at + entrySize <= read; at += entrySize) {
        const std::uint64_t tag = Number(&fields[at], 2, little);
        const std::uint64_t type = Number(&fields[at + 2], 2, little);
        const int size = type == TIFF_SHORT   ? 2
                         : type == TIFF_LONG  ? 4
                         : type == TIFF_LONG8 ? 8
                                              : 0;
        if ((tag == TIFFTAG_IMAGEWIDTH || tag == TIFFTAG_IMAGELENGTH) && size != 0 &&
            size <= fieldSize) {
            sides[tag - TIFFTAG_IMAGEWIDTH] =
                Number(&fields[at + 4 + std::size_t(fieldSize)], size, little);
        }
        if (tag == TIFFTAG_ORIENTATION && type == TIFF_SHORT) {
            orientation = Number(&fields[at + 4 + std::size_t(fieldSize)], 2, little);
        }
    }
    if (sides[0] != 0 && sides[1] != 0) {
        CheckPictureSize(Format, sides[0], sides[1],
                         orientation == ORIENTATION_TOPLEFT ? uprightMaxPixels : maxPixels);
    }
}

// Why libtiff could not open the file: a header or first directory that the
// file ends before is truncation; otherwise libtiff's reason.
[[noreturn]] void ThrowUnopened(const TPictureInput& file, const TTiffData& data) {
    const std::optional<TTiffHeader> header = ReadHeader(file);
    if (!header || header->Directory >= file.Size()) {
        ThrowTruncated(Format);
    }
    ThrowInvalid(Format, TiffError(data, "the file cannot be opened"));
}

// One page of the file opened: libtiff's handle at that page's directory. The
// data lives apart, at an address that stays, since libtiff's handlers keep
// it.
struct TOpenPage {
    std::unique_ptr<TTiffData> Data;
    TiffHandle Tiff;
};

TOpenPage OpenPage(const TPictureInput& file, tdir_t page) {
    TOpenPage open{std::make_unique<TTiffData>(), nullptr};
    open.Data->Input = &file;
    open.Data->InputSize = file.Size();
    open.Tiff = OpenTiff(*open.Data, "r");
    if (!open.Tiff) {
        ThrowUnopened(file, *open.Data);
    }
    if (page != 0 && !TIFFSetDirectory(open.Tiff.get(), page)) {
        ThrowInvalid(Format, TiffError(*open.Data, "a page cannot be read"));
    }
    return open;
}

// A page's stored rows in BGR, top first: each asked for once, in order, and
// converted into the pixels from bgr on, step bytes apart; in grey, a byte a
// pixel, once GreyOut is set, which only a grey page's strips and tiles take.
class TStoredRows {
public:
    virtual ~TStoredRows() = default;
    virtual void Row(std::uint32_t y, std::uint8_t* bgr, std::ptrdiff_t step) = 0;
    bool GreyOut = false;
};

// The rows of one plane of a planar picture, or of every sample of a chunky
// one, decoded a strip at a time, or a row at a time where a strip would take
// more than share bytes. Each plane has a handle of its own: libtiff decodes
// a strip only from its start, and the planes of a row lie in different
// strips.
class TStripCursor {
public:
    TStripCursor(TOpenPage page, int plane, std::uint64_t share, std::uint64_t width,
                 std::uint64_t height)
        : Page(std::move(page)), Plane(static_cast<std::uint16_t>(plane)),
          Height(static_cast<std::uint32_t>(height)) {
        TIFF* tiff = Page.Tiff.get();
        RowsPerStrip = Height;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &RowsPerStrip);
        RowsPerStrip = std::clamp<std::uint32_t>(RowsPerStrip, 1, Height);
        RowBytes = TIFFScanlineSize(tiff);
        if (RowBytes <= 0) {
            ThrowInvalid(Format, "the rows are too long for the format");
        }
        CheckWorkingMemory(Format, "for its row width", width, height, std::uint64_t(RowBytes));
        // A strip that decodes to more than its share is read a row at a
        // time, as libtiff reads such strips a piece at a time.
        WholeStrips = std::uint64_t(RowBytes) * RowsPerStrip <= share;
        Buffer.resize(static_cast<std::size_t>(RowBytes) * (WholeStrips ? RowsPerStrip : 1));
    }

    const std::uint8_t* Row(std::uint32_t y) {
        TIFF* tiff = Page.Tiff.get();
        const std::uint32_t index = TIFFComputeStrip(tiff, y, Plane);
        if (!WholeStrips) {
            if (TIFFReadScanline(tiff, Buffer.data(), y, Plane) < 0) {
                ThrowUnreadable(tiff, *Page.Data, index);
            }
            return Buffer.data();
        }
        const std::uint32_t top = y - y % RowsPerStrip;
        if (index != Current) {
            const tmsize_t wanted = RowBytes * std::min(RowsPerStrip, Height - top);
            if (TIFFReadEncodedStrip(tiff, index, Buffer.data(), wanted) < wanted) {
                ThrowUnreadable(tiff, *Page.Data, index);
            }
            Current = index;
        }
        return Buffer.data() + static_cast<std::size_t>(RowBytes) * (y - top);
    }

private:
    TOpenPage Page;
    std::uint16_t Plane;
    std::uint32_t Height;
    std::uint32_t RowsPerStrip = 1;
    tmsize_t RowBytes = 0;
    bool WholeStrips = true;
    std::vector<std::uint8_t> Buffer;
    std::uint32_t Current = std::numeric_limits<std::uint32_t>::max();
};

class TStripRows final : public TStoredRows {
public:
    TStripRows(const TPictureInput& file, tdir_t page, TOpenPage first, const TSampleLayout& layout,
               std::uint64_t width, std::uint64_t height)
        : Layout(layout), Width(static_cast<std::size_t>(width)) {
        const int planes = PlanesToRead(layout);
        const std::uint64_t share = WorkingMemory / static_cast<std::uint64_t>(planes);
        Cursors.emplace_back(std::move(first), 0, share, width, height);
        for (int plane = 1; plane < planes; ++plane) {
            Cursors.emplace_back(OpenPage(file, page), plane, share, width, height);
        }
    }

    void Row(std::uint32_t y, std::uint8_t* bgr, std::ptrdiff_t step) override {
        for (std::size_t plane = 0; plane < Cursors.size(); ++plane) {
            ConvertRow(Layout, Cursors[plane].Row(y), Width,
                       Layout.Planar ? static_cast<int>(plane) : -1, bgr, step, GreyOut);
        }
    }

private:
    TSampleLayout Layout;
    std::size_t Width;
    std::vector<TStripCursor> Cursors;
};

// A row of tiles at a time, every plane of it: libtiff decodes a tile only
// whole.
class TTileRows final : public TStoredRows {
public:
    TTileRows(TOpenPage page, const TSampleLayout& layout, std::uint64_t width,
              std::uint64_t height)
        : Page(std::move(page)), Layout(layout), Width(width), Planes(PlanesToRead(layout)) {
        TIFF* tiff = Page.Tiff.get();
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &TileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &TileHeight);
        RowBytes = TIFFTileRowSize(tiff);
        TileBytes = TIFFTileSize(tiff);
        if (TileWidth == 0 || TileHeight == 0 || RowBytes <= 0 || TileBytes <= 0) {
            ThrowInvalid(Format, "the tiles have no size the format allows");
        }
        Across = (width + TileWidth - 1) / TileWidth;
        CheckWorkingMemory(Format, "for its tile size", width, height,
                           std::uint64_t(TileBytes) * Across * std::uint64_t(Planes));
        Buffer.resize(
            static_cast<std::size_t>(std::uint64_t(TileBytes) * Across * std::uint64_t(Planes)));
    }

    void Row(std::uint32_t y, std::uint8_t* bgr, std::ptrdiff_t step) override {
        const std::uint32_t top = y - y % TileHeight;
        if (top != Top) {
            Decode(top);
        }
        for (int plane = 0; plane < Planes; ++plane) {
            for (std::uint64_t t = 0; t < Across; ++t) {
                const std::uint64_t left = t * TileWidth;
                ConvertRow(
                    Layout, Tile(plane, t) + static_cast<std::size_t>(RowBytes) * (y - top),
                    static_cast<std::size_t>(std::min<std::uint64_t>(TileWidth, Width - left)),
                    Layout.Planar ? plane : -1, bgr + step * static_cast<std::ptrdiff_t>(left),
                    step, GreyOut);
            }
        }
    }

private:
    std::uint8_t* Tile(int plane, std::uint64_t t) {
        return Buffer.data() + static_cast<std::size_t>((std::uint64_t(plane) * Across + t) *
                                                        std::uint64_t(TileBytes));
    }

    void Decode(std::uint32_t top) {
        TIFF* tiff = Page.Tiff.get();
        for (int plane = 0; plane < Planes; ++plane) {
            for (std::uint64_t t = 0; t < Across; ++t) {
                const std::uint32_t index =
                    TIFFComputeTile(tiff, static_cast<std::uint32_t>(t * TileWidth), top, 0,
                                    static_cast<std::uint16_t>(plane));
                if (TIFFReadEncodedTile(tiff, index, Tile(plane, t), TileBytes) < TileBytes) {
                    ThrowUnreadable(tiff, *Page.Data, index);
                }
            }
        }
        Top = top;
    }

    TOpenPage Page;
    TSampleLayout Layout;
    std::uint64_t Width;
    int Planes;
    std::uint32_t TileWidth = 0;
    std::uint32_t TileHeight = 0;
    tmsize_t RowBytes = 0;
    tmsize_t TileBytes = 0;
    std::uint64_t Across = 0;
    std::vector<std::uint8_t> Buffer;
    std::uint32_t Top = std::numeric_limits<std::uint32_t>::max();
};

// Every other photometric, through libtiff's RGBA conversion, a band of rows
// at a time. The file's own orientation is asked for, so that rows come in
// the order they are stored, as in the pictures converted above.
class TRgbaRows final : public TStoredRows {
public:
    TRgbaRows(TOpenPage page, std::uint64_t width, std::uint64_t height)
        : Page(std::move(page)), Width(width), Height(height) {
        TIFF* tiff = Page.Tiff.get();
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tiff, message)) {
            ThrowInvalid(Format, message);
        }
        // The conversion decodes a strip or a tile whole, and several for a
        // planar picture.
        std::uint16_t samples = 1;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        const tmsize_t pieceBytes = TIFFIsTiled(tiff) ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
        if (pieceBytes <= 0) {
            ThrowInvalid(Format, "the strips have no size the format allows");
        }
        CheckWorkingMemory(Format, "for its strip size", width, height,
                           std::uint64_t(pieceBytes) * std::max<std::uint64_t>(samples, 1));
        if (!TIFFRGBAImageBegin(&Image, tiff, 0, message)) {
            ThrowInvalid(Format, message);
        }
        Image.Begun = true;
        std::uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
        Image.req_orientation = orientation;
        Band = std::clamp<std::uint64_t>(RgbaBandBytes / (4 * width), 1, height);
        Raster.resize(static_cast<std::size_t>(width * Band));
    }

    void Row(std::uint32_t y, std::uint8_t* bgr, std::ptrdiff_t step) override {
        if (y < Top || y >= Top + Band) {
            Decode(y);
        }
        const std::uint32_t* from = Raster.data() + (y - Top) * Width;
        for (std::size_t x = 0; x < Width; ++x, bgr += step) {
            bgr[0] = static_cast<std::uint8_t>(TIFFGetB(from[x]));
            bgr[1] = static_cast<std::uint8_t>(TIFFGetG(from[x]));
            bgr[2] = static_cast<std::uint8_t>(TIFFGetR(from[x]));
        }
    }

private:
    void Decode(std::uint32_t top) {
        TIFF* tiff = Page.Tiff.get();
        Image.row_offset = static_cast<int>(top);
        const std::uint64_t rows = std::min<std::uint64_t>(Band, Height - top);
        if (!TIFFRGBAImageGet(&Image, Raster.data(), static_cast<std::uint32_t>(Width),
                              static_cast<std::uint32_t>(rows))) {
            // Which strip or tile failed is libtiff's to know: any past the
            // file's end makes it truncated.
            const std::uint32_t striles =
                TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
            for (std::uint32_t strile = 0; strile < striles; ++strile) {
                if (BeyondTheFile(tiff, *Page.Data, strile)) {
                    ThrowTruncated(Format);
                }
            }
            ThrowUnreadable(tiff, *Page.Data, 0);
        }
        Top = top;
    }

    TOpenPage Page;
    // After the page: ended before its handle closes.
    TRgbaImage Image;
    std::uint64_t Width;
    std::uint64_t Height;
    std::uint64_t Band = 1;
    std::vector<std::uint32_t> Raster;
    std::uint64_t Top = std::numeric_limits<std::uint64_t>::max() / 2;
};

// A page's size, orientation and rows, its size checked against maxPixels,
// or against the larger limit when it is upright and read by rows.
struct TPage {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int Orientation = ORIENTATION_TOPLEFT;
    // Whether its rows can be had in grey.
    bool Grey = false;
    std::unique_ptr<TStoredRows> Rows;
};

TPage OpenRows(const TPictureInput& file, tdir_t page, std::uint64_t maxPixels,
               std::uint64_t uprightMaxPixels) {
    if (page == 0) {
        CheckDeclaredSize(file, maxPixels, uprightMaxPixels);
    }
    TOpenPage open = OpenPage(file, page);
    TIFF* tiff = open.Tiff.get();
    TPage result;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &result.Width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &result.Height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    result.Orientation = orientation;
    CheckPictureSize(Format, result.Width, result.Height,
                     orientation == ORIENTATION_TOPLEFT ? uprightMaxPixels : maxPixels);
    TSampleLayout layout;
    const bool converted = ConvertedHere(tiff, layout);
    result.Grey = converted && (layout.Photometric == PHOTOMETRIC_MINISBLACK ||
                                layout.Photometric == PHOTOMETRIC_MINISWHITE);
    if (!converted) {
        result.Rows = std::make_unique<TRgbaRows>(std::move(open), result.Width, result.Height);
    } else if (TIFFIsTiled(tiff)) {
        result.Rows =
            std::make_unique<TTileRows>(std::move(open), layout, result.Width, result.Height);
    } else {
        result.Rows = std::make_unique<TStripRows>(file, page, std::move(open), layout,
                                                   result.Width, result.Height);
    }
    return result;
}

TBitmap ReadWhole(TPage page, std::uint64_t maxPixels) {
    TUprightRows upright(Format, page.Width, page.Height, page.Orientation, maxPixels);
    for (std::uint32_t y = 0; y < page.Height; ++y) {
        page.Rows->Row(y, upright.Pixel(0, y), upright.Step());
    }
    return upright.Take();
}

} // namespace

// The file libtiff reads: the input itself when it is a regular file read
// from its start, otherwise the rest of it copied to a temporary file.
struct TTiffPages::TFile {
    explicit TFile(TPictureInput& input) : Input(&input) {
        if (!input.Regular() || input.Position() != 0) {
            Copy.emplace(CopyToTemporaryFile(input), input.Name());
            Input = &*Copy;
        }
    }
    std::optional<TPictureInput> Copy;
    TPictureInput* Input;
};

namespace {

// A grey page's rows in grey: a third of the bytes to hand on and to hold.
class TTiffRows final : public TFormatRows {
public:
    TTiffRows(std::shared_ptr<const TTiffPages::TFile> file, TPage page)
        : TFormatRows(static_cast<int>(page.Width), static_cast<int>(page.Height),
                      page.Grey ? TRowPixels::Grey : TRowPixels::Bgr),
          File(std::move(file)), Page(std::move(page)) {
        Page.Rows->GreyOut = Page.Grey;
    }

private:
    void ReadRows(std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        const std::ptrdiff_t step = Page.Grey ? 1 : 3;
        for (int i = 0; i < count; ++i) {
            Page.Rows->Row(static_cast<std::uint32_t>(RowsRead() + i), rows + pitch * i, step);
        }
    }

    // Kept open for as long as the rows are read.
    std::shared_ptr<const TTiffPages::TFile> File;
    TPage Page;
};

} // namespace

TTiffPages::TTiffPages(TPictureInput& input) : File(std::make_shared<TFile>(input)) {}

TTiffPages::~TTiffPages() = default;

std::uint32_t TTiffPages::Count() const {
    const TOpenPage first = OpenPage(*File->Input, 0);
    return TIFFNumberOfDirectories(first.Tiff.get());
}

TBitmap TTiffPages::Read(std::uint32_t page, std::uint64_t maxPixels) const {
    return ReadWhole(OpenRows(*File->Input, page, maxPixels, maxPixels), maxPixels);
}

std::unique_ptr<TRowReader> TTiffPages::Rows(std::uint32_t page, const TReadLimits& limits) const {
    TPage rows = OpenRows(*File->Input, page, limits.WholeMaxPixels, limits.StreamedMaxPixels);
    if (rows.Orientation != ORIENTATION_TOPLEFT) {
        return WholeRows(ReadWhole(std::move(rows), limits.WholeMaxPixels));
    }
    return std::make_unique<TTiffRows>(File, std::move(rows));
}

TBitmap ReadTiff(TPictureInput& input, const TReadLimits& limits) {
    return TTiffPages(input).Read(0, limits.WholeMaxPixels);
}

std::unique_ptr<TRowReader> OpenTiffRowReader(TPictureInput& input, const TReadLimits& limits) {
    return TTiffPages(input).Rows(0, limits);
}

} // namespace Formats
