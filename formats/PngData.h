// The picture data of an 8-bit PNG that is not interlaced, inflated by zlib
// and unfiltered here, a row at a time. libspng unfilters a picture of one
// byte a pixel one byte per step of a loop that takes every filter in turn;
// on a gigapixel grey PNG that was more than half of the time to read it
// (bench/RESULTS.md). The other PNGs (fewer or more bits, palettes,
// interlacing) go through libspng, which also reads every picture's header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Formats {

// A number as PNG stores it: four bytes, the most significant first.
inline std::uint32_t PngNumber(const std::uint8_t* bytes) noexcept {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Refuses a PNG for the failure libspng reports as code (or would, where
// TPngData finds it), in libspng's words, except for picture data that ends
// before the rows do or does not inflate, which are said so.
[[noreturn]] void ThrowPngFailure(int code);

// The PNG's critical chunks from the one after IHDR on, as bytes.
class TPngChunkSource {
public:
    virtual ~TPngChunkSource() = default;
    // The next length bytes into into; fewer when the input ends first.
    virtual std::size_t Read(std::uint8_t* into, std::size_t length) = 0;
};

// The predictor of the Paeth filter: of the pixels left, above and above
// left, the one nearest to left + above - above left, ties going to left,
// then above. Written with the smaller and larger of left and above against
// one threshold, which gives the same choice (checked over every triple)
// with fewer steps between one pixel and the next.
inline int PaethPredictor(int left, int above, int aboveLeft) noexcept {
    const int threshold = 3 * aboveLeft - (left + above);
    const int low = left < above ? left : above;
    const int high = left < above ? above : left;
    const int notLow = high <= threshold ? low : aboveLeft;
    return threshold <= low ? high : notLow;
}

class TPngData {
public:
    // Picture data of more bytes than this (before compression) is inflated
    // on a thread of its own, a few rows ahead of the rows unfiltered: zlib
    // and unfiltering take about as long each, so each takes a core. Below
    // it, the thread would cost more than it saves.
    static constexpr std::uint64_t AheadBytes = std::uint64_t{1} << 22;

    // The data of a picture of width x height pixels of channels bytes (1
    // grey, 2 grey and alpha, 3 RGB, 4 RGBA), from the chunks of source,
    // which the thread reads (if there is one) until Finish or destruction.
    TPngData(TPngChunkSource& source, std::uint32_t width, std::uint32_t height,
             std::size_t channels, std::uint64_t aheadAbove = AheadBytes);
    ~TPngData();
    TPngData(const TPngData&) = delete;
    TPngData& operator=(const TPngData&) = delete;

    // The next row's samples as stored, unfiltered: valid until the next call.
    const std::uint8_t* NextRow();

    // After the last row: the rest of the compressed data and the chunks up
    // to IEND, with their checksums.
    void Finish();

private:
    class TCompressed;
    class TAhead;

    std::size_t Channels;
    std::size_t RowBytes;
    std::unique_ptr<TCompressed> Compressed;
    // A filtered row, its filter byte first, when rows are inflated here.
    std::vector<std::uint8_t> Filtered;
    // The row handed out, and the row above it (zeros above the first).
    std::vector<std::uint8_t> Current;
    std::vector<std::uint8_t> Previous;
    // Destroyed first: its thread reads Compressed.
    std::unique_ptr<TAhead> Ahead;
};

} // namespace Formats
