// canny-huge-picture: the pictures of `bench/run huge`, far larger than
// memory, written a row at a time, and the rows of a PNG read back as PNM
// for the check against the in-memory pass.
//
//   canny-huge-picture WIDTHxHEIGHT OUT.png|OUT.tif [rgb|grey] [unfiltered|tiled]
//   canny-huge-picture --pnm IN.png     the rows as PPM or PGM on standard output
//
// The content is the benchmark's photograph mosaic: one block of it is
// painted, and the picture is laid out of tiles cut from that block at
// places that change from tile to tile, with a seam between tiles as a
// mosaic of aerial photographs has. A row of the picture is a few copies out
// of the block, so making a gigapixel picture costs its encoding alone, and
// memory stays at the block and a row. Since each tile starts at another row
// of the block, neighbouring tiles show different content, and zlib (which
// looks back 32 KB) finds no repeats that a real photograph would not have.
//
// PNG is written by libspng with its filters chosen row by row, as most
// programs write it, at zlib's fastest level: level 6 takes four times as
// long to write and the file decodes no faster. "unfiltered" leaves the
// rows unfiltered, which spares the decoder unfiltering them. TIFF is
// uncompressed, in strips of about 8 KB as scanners write it, or with
// "tiled" in tiles of 512 x 512 as aerial pictures often are; BigTIFF once
// the pixels reach 4 GB, which classic TIFF's 32-bit offsets cannot address.

#include "PhotoMosaic.h"
#include "PictureCanvas.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <spng.h>
#include <stdexcept>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

// The painted block, and the side of the tiles cut from it: a tile never
// needs more than one wrap of the block on each axis.
constexpr int BlockSide = 4096;
constexpr int TileSide = 2048;
constexpr std::uint64_t Seed = 2027;

struct TFileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

struct TTiffCloser {
    void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
};

struct TSpngFreer {
    void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};
using TSpng = std::unique_ptr<spng_ctx, TSpngFreer>;

void CheckSpng(int result, const char* what) {
    if (result != 0) {
        throw std::runtime_error(std::string(what) + ": " + spng_strerror(result));
    }
}

// The mosaic block, channels bytes a pixel (RGB, or its grey).
class TBlock {
public:
    explicit TBlock(int channels) : Channels(channels) {
        const TBitmap mosaic = MakePhotoMosaic(BlockSide, BlockSide, Seed);
        Pixels.resize(static_cast<std::size_t>(BlockSide) * BlockSide *
                      static_cast<std::size_t>(channels));
        for (int y = 0; y < BlockSide; ++y) {
            const std::uint8_t* bgr = mosaic.ScanLine(y);
            std::uint8_t* row = Row(y);
            for (int x = 0; x < BlockSide; ++x, bgr += 3) {
                if (channels == 3) {
                    row[3 * x] = bgr[2];
                    row[3 * x + 1] = bgr[1];
                    row[3 * x + 2] = bgr[0];
                } else {
                    // The pass's own luminance weights, so that the grey
                    // picture has the edges the colour one has.
                    row[x] =
                        static_cast<std::uint8_t>((28 * bgr[0] + 151 * bgr[1] + 77 * bgr[2]) / 256);
                }
            }
        }
    }

    // Row y of the picture width pixels wide into row.
    void PictureRow(std::int64_t y, int width, std::uint8_t* row) const {
        const auto channels = static_cast<std::size_t>(Channels);
        const std::int64_t tileY = y / TileSide;
        for (int tileX = 0; tileX * TileSide < width; ++tileX) {
            const std::uint64_t place = PixelHash(static_cast<std::uint64_t>(tileX),
                                                  static_cast<std::uint64_t>(tileY), Seed + 5);
            const auto blockY = static_cast<int>((y % TileSide + (place & 0xFFFF)) % BlockSide);
            const auto blockX = static_cast<int>((place >> 16) % BlockSide);
            const int length = std::min(TileSide, width - tileX * TileSide);
            const int first = std::min(length, BlockSide - blockX);
            std::uint8_t* into = row + static_cast<std::size_t>(tileX) * TileSide * channels;
            std::memcpy(into, Row(blockY) + blockX * channels, first * channels);
            std::memcpy(into + first * channels, Row(blockY), (length - first) * channels);
        }
    }

private:
    std::uint8_t* Row(int y) {
        return Pixels.data() + static_cast<std::size_t>(y) * BlockSide * Channels;
    }
    const std::uint8_t* Row(int y) const {
        return Pixels.data() + static_cast<std::size_t>(y) * BlockSide * Channels;
    }

    int Channels;
    std::vector<std::uint8_t> Pixels;
};

TFile OpenFile(const std::string& path, const char* mode) {
    TFile file(std::fopen(path.c_str(), mode));
    if (!file) {
        throw std::runtime_error(path + ": " + std::strerror(errno));
    }
    return file;
}

void CloseFile(TFile file, const std::string& path) {
    if (std::fclose(file.release()) != 0) {
        throw std::runtime_error(path + ": " + std::strerror(errno));
    }
}

void WritePng(const std::string& path, int width, int height, int channels, bool filtered) {
    const TBlock block(channels);
    TFile file = OpenFile(path, "wb");
    {
        const TSpng png(spng_ctx_new(SPNG_CTX_ENCODER));
        if (!png) {
            throw std::bad_alloc();
        }
        CheckSpng(spng_set_png_file(png.get(), file.get()), "PNG");
        spng_ihdr header{};
        header.width = static_cast<std::uint32_t>(width);
        header.height = static_cast<std::uint32_t>(height);
        header.bit_depth = 8;
        header.color_type = channels == 3 ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_GRAYSCALE;
        CheckSpng(spng_set_ihdr(png.get(), &header), "PNG header");
        CheckSpng(spng_set_option(png.get(), SPNG_IMG_COMPRESSION_LEVEL, 1), "PNG");
        if (!filtered) {
            CheckSpng(spng_set_option(png.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING),
                      "PNG");
        }
        CheckSpng(spng_encode_image(png.get(), nullptr, 0, SPNG_FMT_PNG,
                                    SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
                  "PNG");
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * channels);
        for (int y = 0; y < height; ++y) {
            block.PictureRow(y, width, row.data());
            const int result = spng_encode_row(png.get(), row.data(), row.size());
            if (result != SPNG_EOI) {
                CheckSpng(result, "PNG row");
            }
        }
    }
    CloseFile(std::move(file), path);
}

// The side of the tiles of a tiled TIFF, as aerial pictures are often laid out.
constexpr int TiffTileSide = 512;

void WriteTiff(const std::string& path, int width, int height, int channels, bool tiled) {
    const TBlock block(channels);
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * channels;
    // The directory and strip tables need room after the pixels.
    const bool big = bytes + (std::uint64_t{1} << 26) > (std::uint64_t{1} << 32);
    const std::unique_ptr<TIFF, TTiffCloser> tiff(TIFFOpen(path.c_str(), big ? "w8" : "w"));
    if (!tiff) {
        throw std::runtime_error(path + ": cannot be made");
    }
    TIFF* file = tiff.get();
    const bool set =
        TIFFSetField(file, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) &&
        TIFFSetField(file, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) &&
        TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 8) &&
        TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, channels) &&
        TIFFSetField(file, TIFFTAG_PHOTOMETRIC,
                     channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
        TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
        (tiled ? TIFFSetField(file, TIFFTAG_TILEWIDTH, TiffTileSide) &&
                     TIFFSetField(file, TIFFTAG_TILELENGTH, TiffTileSide)
               : TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(file, 0)));
    if (!set) {
        throw std::runtime_error(path + ": the TIFF header cannot be set");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    if (!tiled) {
        std::vector<std::uint8_t> row(rowBytes);
        for (int y = 0; y < height; ++y) {
            block.PictureRow(y, width, row.data());
            if (TIFFWriteScanline(file, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
                throw std::runtime_error(path + ": a TIFF row cannot be written");
            }
        }
    } else {
        // A row of tiles at a time; the tiles past the picture's edge are
        // padded with black.
        std::vector<std::uint8_t> band(rowBytes * TiffTileSide);
        const std::size_t tileRowBytes = static_cast<std::size_t>(TiffTileSide) * channels;
        std::vector<std::uint8_t> tile(tileRowBytes * TiffTileSide);
        for (int top = 0; top < height; top += TiffTileSide) {
            const int rows = std::min(TiffTileSide, height - top);
            for (int y = 0; y < rows; ++y) {
                block.PictureRow(top + y, width, band.data() + y * rowBytes);
            }
            for (int left = 0; left < width; left += TiffTileSide) {
                const std::size_t columns = std::min(TiffTileSide, width - left) * channels;
                std::fill(tile.begin(), tile.end(), std::uint8_t{0});
                for (int y = 0; y < rows; ++y) {
                    std::memcpy(tile.data() + y * tileRowBytes,
                                band.data() + y * rowBytes + left * channels, columns);
                }
                if (TIFFWriteTile(file, tile.data(), static_cast<std::uint32_t>(left),
                                  static_cast<std::uint32_t>(top), 0, 0) < 0) {
                    throw std::runtime_error(path + ": a TIFF tile cannot be written");
                }
            }
        }
    }
    if (!TIFFWriteDirectory(file)) {
        throw std::runtime_error(path + ": the TIFF directory cannot be written");
    }
}

// An 8-bit PNG's rows (or a lower bit depth's, which libspng scales to
// 0..255) as binary PPM or PGM on standard output.
void WritePnm(const std::string& path) {
    TFile file = OpenFile(path, "rb");
    const TSpng png(spng_ctx_new(0));
    if (!png) {
        throw std::bad_alloc();
    }
    CheckSpng(spng_set_png_file(png.get(), file.get()), path.c_str());
    // The pictures of this benchmark are large by design.
    CheckSpng(spng_set_image_limits(png.get(), 0x7FFFFFFF, 0x7FFFFFFF), path.c_str());
    spng_ihdr header{};
    CheckSpng(spng_get_ihdr(png.get(), &header), path.c_str());
    const bool grey = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE;
    if ((!grey && header.color_type != SPNG_COLOR_TYPE_TRUECOLOR) || header.bit_depth > 8 ||
        header.interlace_method != SPNG_INTERLACE_NONE) {
        throw std::runtime_error(path + ": only 8-bit RGB and grey PNGs of up to 8 bits, "
                                        "not interlaced, are written here");
    }
    const int format = grey ? SPNG_FMT_G8 : SPNG_FMT_RGB8;
    CheckSpng(spng_decode_image(png.get(), nullptr, 0, format, SPNG_DECODE_PROGRESSIVE),
              path.c_str());
    std::vector<std::uint8_t> row(std::size_t{header.width} * (grey ? 1 : 3));
    std::printf("P%c\n%u %u\n255\n", grey ? '5' : '6', header.width, header.height);
    for (std::uint32_t y = 0; y < header.height; ++y) {
        const int result = spng_decode_row(png.get(), row.data(), row.size());
        if (result != 0 && result != SPNG_EOI) {
            CheckSpng(result, path.c_str());
        }
        if (std::fwrite(row.data(), 1, row.size(), stdout) != row.size()) {
            throw std::runtime_error(std::string("standard output: ") + std::strerror(errno));
        }
    }
    if (std::fflush(stdout) != 0) {
        throw std::runtime_error(std::string("standard output: ") + std::strerror(errno));
    }
}

int ParseSide(std::string_view text) {
    int side = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    if (error != std::errc() || end != text.data() + text.size() || side <= 0) {
        throw std::invalid_argument("invalid size: '" + std::string(text) + "'");
    }
    return side;
}

bool EndsWith(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

void Run(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--pnm" && argc == 3) {
        WritePnm(argv[2]);
        return;
    }
    const std::string kind = argc >= 4 ? argv[3] : "rgb";
    const std::string layout = argc == 5 ? argv[4] : "";
    const std::string path = argc >= 3 ? argv[2] : "";
    const bool png = EndsWith(path, ".png");
    const auto x = first.find('x');
    if (argc < 3 || argc > 5 || x == std::string::npos || (kind != "rgb" && kind != "grey") ||
        (argc == 5 && layout != (png ? "unfiltered" : "tiled"))) {
        throw std::invalid_argument("usage: canny-huge-picture WIDTHxHEIGHT OUT.png [rgb|grey] "
                                    "[unfiltered]\n"
                                    "       canny-huge-picture WIDTHxHEIGHT OUT.tif [rgb|grey] "
                                    "[tiled]\n"
                                    "       canny-huge-picture --pnm IN.png");
    }
    const int width = ParseSide(std::string_view(first).substr(0, x));
    const int height = ParseSide(std::string_view(first).substr(x + 1));
    const int channels = kind == "rgb" ? 3 : 1;
    if (png) {
        WritePng(path, width, height, channels, layout.empty());
    } else if (EndsWith(path, ".tif")) {
        WriteTiff(path, width, height, channels, !layout.empty());
    } else {
        throw std::invalid_argument(path + ": neither .png nor .tif");
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        Run(argc, argv);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "canny-huge-picture: %s\n", error.what());
        return 1;
    }
}
