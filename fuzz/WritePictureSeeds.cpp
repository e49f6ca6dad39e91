// Writes small seed pictures for the picture reader fuzz targets with the
// format writers: a few sizes, one-bit rows ending mid-byte included.
// fuzz/run adds the test fixtures made by Pillow and ImageMagick, which cover
// the many kinds of each format, when Pillow is there.

#include "Classes.h"
#include "Graphics.h"
#include "PictureFile.h"

#include <cstdio>
#include <string>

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
    return 0;
}
