// Writes small seed pictures for the picture reader fuzz targets with the
// format writers: a few sizes, one-bit rows ending mid-byte included; and
// the crafted files of the bound tests (tests/formats/CraftedFiles.h), small
// files that declare large pictures or costly decoding.
// fuzz/run adds the test fixtures made by Pillow and ImageMagick, which cover
// the many kinds of each format, when Pillow is there.

#include "Classes.h"
#include "CraftedFiles.h"
#include "Graphics.h"
#include "PictureFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class TFileStream final : public TStream {
public:
    explicit TFileStream(const std::string& path) : File(std::fopen(path.c_str(), "wb")) {}
    ~TFileStream() override {
        if (File != nullptr) {
            std::fclose(File);
        }
    }
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    bool Ok() const { return File != nullptr; }
    void WriteBuffer(const void* Buffer, std::size_t Count) override {
        std::fwrite(Buffer, 1, Count, File);
    }

private:
    std::FILE* File;
};

// A black picture with a white diagonal and frame.
TBitmap Pattern(int width, int height) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool white = x == y || x == 0 || y == height - 1;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = white ? 255 : 0;
        }
    }
    return bitmap;
}

// The crafted files, each under the 64 KiB the fuzz targets take, named by
// the extension fuzz/run sorts seeds by.
struct TCrafted {
    const char* Name;
    FormatTests::TBytes Bytes;
};

std::vector<TCrafted> Crafted() {
    using namespace FormatTests;
    const TPngHeader small{64, 64, 16, 6, 1};
    return {
        {"tiff-strip-16bit-samples.tif", TiffWithSamples(16384, 16384, 8, 16, 2, false)},
        {"tiff-tile-16bit-samples.tif", TiffWithSamples(16384, 16384, 8, 16, 2, true)},
        {"tiff-many-samples.tif", TiffWithSamples(512, 512, 8000, 16, 1, false)},
        {"jpeg-many-scans.jpg", ProgressiveJpeg(1024, 1024, 1, std::vector<int>(600, 0))},
        {"jpeg-progressive-at-cap.jpg", ProgressiveJpeg(16384, 16384, 3, {}, 400)},
        {"jpeg-progressive.jpg", ProgressiveJpeg(512, 512, 3, {0, 1, 2})},
        {"webp-riff-length.webp", LosslessWebP(16, 16, 0xFFFFFFF0u)},
        {"webp-lossless-at-cap.webp", LosslessWebP(16383, 16383)},
        {"webp-lossless.webp", LosslessWebP(1000, 1000)},
        {"png-interlaced16-at-cap.png", PngFile({16384, 16384, 16, 6, 1}, StoredZeros(0))},
        {"png-interlaced16.png", PngFile(small, StoredZeros(PngRawSize(small)))},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using Formats::TPictureFormat;
    const TPictureFormat formats[] = {
        TPictureFormat::Png, TPictureFormat::Jpeg, TPictureFormat::Tiff, TPictureFormat::WebP,
        TPictureFormat::Pbm, TPictureFormat::Pgm,  TPictureFormat::Ppm};
    const int sizes[][2] = {{1, 1}, {9, 3}, {17, 16}};
    for (const auto format : formats) {
        for (const auto& size : sizes) {
            const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(size[0]) +
                                     "x" + std::to_string(size[1]) +
                                     Formats::FormatExtension(format);
            TFileStream stream(path);
            if (!stream.Ok()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            Formats::WritePicture(stream, Pattern(size[0], size[1]), format);
        }
    }
    for (const TCrafted& crafted : Crafted()) {
        const std::string path = std::string(argv[1]) + "/crafted-" + crafted.Name;
        TFileStream stream(path);
        if (!stream.Ok()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        stream.WriteBuffer(crafted.Bytes.data(), crafted.Bytes.size());
    }
    return 0;
}
