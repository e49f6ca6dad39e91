// Edge maps as one-bit TIFFs (white is 1), Deflate-compressed, through
// libtiff, a strip at a time as the rows come. libtiff seeks back to finish
// a file and to link a page to the one before, so the file is made in an
// unnamed temporary file and copied to the stream once complete: the stream
// may be a pipe, and memory stays free of a map of any size.

#include "FormatError.h"
#include "FormatWriters.h"
#include "PictureRows.h"
#include "SysUtils.h"
#include "TiffIo.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <unistd.h>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "TIFF";
// zlib's fastest level: a one-bit edge map compresses well at any.
constexpr int DeflateLevel = 1;

// A classic TIFF's offsets are 32 bits. Its strips take at most the map's
// one-bit rows (Deflate stores what it cannot shrink at 5 bytes a 64 KB
// block), and its directory two offsets a strip of some 8 KB: well within a
// 64th of the rows more, and a megabyte for the rest. A map whose file could
// pass 4 GB so is written as BigTIFF, decided from its size before a byte is
// written; smaller ones keep the classic format every reader knows.
bool NeedsBigTiff(std::uint64_t width, std::uint64_t height) {
    const std::uint64_t rows = (width + 7) / 8 * height;
    return rows + rows / 64 + (std::uint64_t{1} << 20) > (std::uint64_t{1} << 32);
}

// One byte a pixel (0 or 255) to one bit, first pixel in the top bit.
void PackRow(const std::uint8_t* row, std::size_t width, std::uint8_t* bits) noexcept {
    std::fill(bits, bits + (width + 7) / 8, std::uint8_t{0});
    for (std::size_t x = 0; x < width; ++x) {
        if (row[x] >= 128) {
            bits[x / 8] = static_cast<std::uint8_t>(bits[x / 8] | (0x80u >> (x % 8)));
        }
    }
}

class TTiffRowWriter final : public TRowWriter {
public:
    TTiffRowWriter(TStream& stream, int width, int height, TTiffSize size) : Pages(stream, size) {
        Pages.BeginPage(width, height);
    }
    void Write(const std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        Pages.Write(rows, pitch, count);
    }
    void Finish() override { Pages.Finish(); }

private:
    TTiffMapPages Pages;
};

} // namespace

struct TTiffMapPages::TState {
    TState(TStream& stream, TTiffSize size) : Stream(stream), Size(size) {}
    ~TState() {
        Tiff.reset();
        if (Data.File >= 0) {
            ::close(Data.File);
        }
    }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    TStream& Stream;
    TTiffSize Size;
    TTiffData Data;
    TiffHandle Tiff;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t NextRow = 0;
    bool PageOpen = false;
    std::vector<std::uint8_t> Bits;
};

TTiffMapPages::TTiffMapPages(TStream& stream, TTiffSize size)
    : State(std::make_unique<TState>(stream, size)) {}

TTiffMapPages::~TTiffMapPages() = default;

void TTiffMapPages::BeginPage(int width, int height) {
    TState& state = *State;
    if (state.PageOpen) {
        EndPage();
    }
    CheckPictureSize(Format, static_cast<std::uint64_t>(std::max(width, 0)),
                     static_cast<std::uint64_t>(std::max(height, 0)),
                     std::numeric_limits<std::uint64_t>::max());
    if (!state.Tiff) {
        state.Data.File = OpenUnnamedTemporaryFile("for a TIFF being written");
        // Little-endian on every machine ("l"), not the host's order, so
        // that the same map makes the same file everywhere. The first page
        // decides whether the file is BigTIFF ("8"): a later page that
        // takes a classic file past 4 GB fails with libtiff's message.
        const bool big = state.Size == TTiffSize::Big ||
                         NeedsBigTiff(std::uint64_t(width), std::uint64_t(height));
        state.Tiff = OpenTiff(state.Data, big ? "wl8" : "wl");
        if (!state.Tiff) {
            ThrowInvalid(Format, TiffError(state.Data, "the file cannot be made"));
        }
    }
    TIFF* file = state.Tiff.get();
    state.Width = static_cast<std::uint32_t>(width);
    state.Height = static_cast<std::uint32_t>(height);
    const bool set = TIFFSetField(file, TIFFTAG_IMAGEWIDTH, state.Width) &&
                     TIFFSetField(file, TIFFTAG_IMAGELENGTH, state.Height) &&
                     TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 1) &&
                     TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 1) &&
                     TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
                     TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                     TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
                     TIFFSetField(file, TIFFTAG_ZIPQUALITY, DeflateLevel) &&
                     TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(file, 0));
    if (!set) {
        ThrowInvalid(Format, TiffError(state.Data, "the header cannot be set"));
    }
    state.Bits.resize((std::size_t{state.Width} + 7) / 8);
    state.NextRow = 0;
    state.PageOpen = true;
}

void TTiffMapPages::Write(const std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
    TState& state = *State;
    if (!state.PageOpen || count < 0 || std::uint64_t(count) > state.Height - state.NextRow) {
        ThrowInvalid(Format, "more rows than the map has");
    }
    for (int i = 0; i < count; ++i) {
        PackRow(rows + pitch * i, state.Width, state.Bits.data());
        if (TIFFWriteScanline(state.Tiff.get(), state.Bits.data(), state.NextRow, 0) < 0) {
            ThrowInvalid(Format, TiffError(state.Data, "a row cannot be written"));
        }
        ++state.NextRow;
    }
}

void TTiffMapPages::EndPage() {
    TState& state = *State;
    if (state.NextRow != state.Height) {
        ThrowInvalid(Format, "the map ends before its last row");
    }
    state.PageOpen = false;
    if (!TIFFWriteDirectory(state.Tiff.get())) {
        ThrowInvalid(Format, TiffError(state.Data, "the directory cannot be written"));
    }
}

void TTiffMapPages::Finish() {
    TState& state = *State;
    if (state.PageOpen) {
        EndPage();
    }
    if (!state.Tiff) {
        ThrowInvalid(Format, "a file of no pages");
    }
    state.Tiff.reset();
    if (!state.Data.Error.empty()) {
        ThrowInvalid(Format, state.Data.Error);
    }
    CopyToStream(state.Data.File, state.Data.FileSize, state.Stream, "of a TIFF being written");
}

std::unique_ptr<TRowWriter> OpenTiffRowWriter(TStream& stream, int width, int height,
                                              TTiffSize size) {
    return std::make_unique<TTiffRowWriter>(stream, width, height, size);
}

void TTiffMapPages::AddPage(const TBitmap& edgeMap) {
    if (edgeMap.PixelFormat() != pf24bit) {
        TBitmap converted(edgeMap);
        converted.SetPixelFormat(pf24bit);
        AddPage(converted);
        return;
    }
    BeginPage(edgeMap.Width(), edgeMap.Height());
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(edgeMap.Width()));
    for (int y = 0; y < edgeMap.Height(); ++y) {
        GreyRow(edgeMap.ScanLine(y), grey.size(), grey.data());
        Write(grey.data(), 0, 1);
    }
}

void WriteTiff(TStream& stream, const TBitmap& edgeMap) {
    TTiffMapPages pages(stream);
    pages.AddPage(edgeMap);
    pages.Finish();
}

} // namespace Formats
