// The edge map as the 24-bit BMP the platform writes, by rows. Its rows go
// bottom row first, which a stream written in order cannot take before it
// has the last row: each row goes to its place in a file with no name as it
// comes, and the file to the stream at the end, so that memory holds a row.

#include "bmp/BmpWriter.h"

#include "FormatRows.h"
#include "FormatWriters.h"
#include "TemporaryFile.h"
#include "bmp/BmpImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace Formats {

namespace {

namespace Bmp = Platform::Bmp;

constexpr const char* Format = "BMP";
constexpr const char* Purpose = "of a BMP being written";

std::array<std::uint8_t, Bmp::Bmp24HeaderBytes> Headers(int width, int height) {
    try {
        return Bmp::Bmp24Headers(width, height);
    } catch (const std::length_error&) {
        ThrowInvalid(Format, "the edge map is too large for a BMP file (" + std::to_string(width) +
                                 " x " + std::to_string(height) + " pixels; at most 4 GB)");
    }
}

class TBmpRowWriter final : public TRowWriter {
public:
    TBmpRowWriter(TStream& stream, int width, int height)
        : Stream(stream), Width(static_cast<std::size_t>(width)), Height(height),
          FileHeaders(Headers(width, height)), Stride(Bmp::RowStride(width, 24)), Row(Stride, 0),
          Rows(Format, height), File(OpenUnnamedTemporaryFile(Purpose)) {}
    ~TBmpRowWriter() override { ::close(File); }
    TBmpRowWriter(const TBmpRowWriter&) = delete;
    TBmpRowWriter& operator=(const TBmpRowWriter&) = delete;

    void Write(const std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        const int first = Rows.Taken();
        Rows.Take(count);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* from = rows + i * pitch;
            for (std::size_t x = 0; x < Width; ++x) {
                Row[3 * x] = Row[3 * x + 1] = Row[3 * x + 2] = from[x];
            }
            const auto fileRow = static_cast<std::uint64_t>(Height - 1 - (first + i));
            WriteAt(File, Row.data(), Stride, fileRow * Stride, Purpose);
        }
    }

    void Finish() override {
        Rows.CheckComplete();
        Stream.WriteBuffer(FileHeaders.data(), FileHeaders.size());
        CopyToStream(File, std::uint64_t{Stride} * static_cast<std::uint64_t>(Height), Stream,
                     Purpose);
    }

private:
    TStream& Stream;
    std::size_t Width;
    int Height;
    std::array<std::uint8_t, Bmp::Bmp24HeaderBytes> FileHeaders;
    std::size_t Stride;
    // A row as the file holds it, its padding zero.
    std::vector<std::uint8_t> Row;
    TRowCount Rows;
    int File;
};

} // namespace

std::unique_ptr<TRowWriter> OpenBmpRowWriter(TStream& stream, int width, int height) {
    return std::make_unique<TBmpRowWriter>(stream, width, height);
}

} // namespace Formats
