// PNG through libspng, which reports failures by return codes (no longjmp)
// and reads from a callback, so the file streams in as it is decoded. It asks
// for nothing past IEND, so in a stream the next picture is left unread.

#include "FormatError.h"
#include "FormatReaders.h"
#include "PictureInput.h"
#include "PictureRows.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <spng.h>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "PNG";

// What the decoder may keep of chunks other than the picture data. It sees
// only critical ones (TCriticalChunks): a palette at most.
constexpr std::size_t ChunkSizeLimit = std::size_t{1} << 20;
constexpr std::size_t ChunkCacheLimit = std::size_t{1} << 20;

struct ContextDeleter {
    void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

std::uint32_t Big32(const std::uint8_t* bytes) noexcept {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The file as the decoder sees it: the signature and the critical chunks
// (IHDR, PLTE, IDAT, IEND, and any unknown one, which the decoder refuses),
// while every ancillary chunk is skipped unread. None of them changes the
// 24-bit picture, and the decoder would refuse one whose length or contents
// it finds wrong, or keep a large text in memory: other readers ignore such
// chunks too. A suggested palette (PLTE) of a picture that is not a palette
// one is skipped with them, as other readers do. Skipped bytes cost reading
// time only.
class TCriticalChunks {
public:
    explicit TCriticalChunks(TPictureInput& input) : Input(input) {}

    // The next length bytes of the filtered file into into; false when the
    // input ends first.
    bool Read(std::uint8_t* into, std::size_t length) {
        while (length > 0) {
            if (Passing == 0 && !NextChunk()) {
                return false;
            }
            if (!Header.empty()) {
                const std::size_t part = std::min(length, Header.size() - HeaderAt);
                std::memcpy(into, Header.data() + HeaderAt, part);
                HeaderAt += part;
                if (HeaderAt == Header.size()) {
                    Header.clear();
                    HeaderAt = 0;
                }
                Passing -= part;
                into += part;
                length -= part;
                continue;
            }
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, Passing));
            if (Input.Read(into, part) < part) {
                return false;
            }
            Passing -= part;
            into += part;
            length -= part;
        }
        return true;
    }

private:
    // Moves to the next chunk to pass on, skipping the others; Passing
    // becomes the bytes it hands on, the header first.
    bool NextChunk() {
        if (!SignatureDone) {
            SignatureDone = true;
            return Pass(8);
        }
        for (;;) {
            std::uint8_t header[8];
            if (Input.Read(header, 8) < 8) {
                return false;
            }
            const std::uint32_t length = Big32(header);
            if (length > 0x7FFFFFFFu) {
                ThrowInvalid(Format, "a chunk is longer than the format allows");
            }
            const bool critical = (header[4] & 0x20) == 0;
            const bool palette = std::memcmp(header + 4, "PLTE", 4) == 0;
            if (std::memcmp(header + 4, "IHDR", 4) == 0 && length >= 10) {
                // The colour type, for the PLTE rule; the decoder checks the rest.
                Header.assign(header, header + 8);
                Passing = 8 + std::uint64_t{length} + 4;
                return PeekColourType();
            }
            if (critical && !(palette && ColourType >= 0 && ColourType != 3)) {
                Header.assign(header, header + 8);
                Passing = 8 + std::uint64_t{length} + 4;
                return true;
            }
            if (!Skip(std::uint64_t{length} + 4)) {
                return false;
            }
        }
    }

    bool Pass(std::uint64_t bytes) {
        Passing = bytes;
        return true;
    }

    // The IHDR chunk's colour type, its tenth byte, read ahead of the decoder.
    bool PeekColourType() {
        const std::span<const std::uint8_t> ihdr = Input.Peek(10);
        if (ihdr.size() < 10) {
            return false;
        }
        ColourType = ihdr[9];
        return true;
    }

    bool Skip(std::uint64_t bytes) {
        std::uint8_t scrap[4096];
        while (bytes > 0) {
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(bytes, sizeof scrap));
            if (Input.Read(scrap, part) < part) {
                return false;
            }
            bytes -= part;
        }
        return true;
    }

    TPictureInput& Input;
    bool SignatureDone = false;
    // Bytes of the current chunk (header, data, CRC) still to hand on, and
    // its header while it is being handed on.
    std::uint64_t Passing = 0;
    std::vector<std::uint8_t> Header;
    std::size_t HeaderAt = 0;
    int ColourType = -1;
};

// What the read callback saw: an exception cannot cross the C decoder, so it
// is kept here and thrown again once the decoder has returned.
struct TSource {
    TCriticalChunks* Chunks = nullptr;
    std::exception_ptr Failure;
};

int ReadFromInput(spng_ctx*, void* user, void* into, std::size_t length) {
    auto& source = *static_cast<TSource*>(user);
    try {
        return source.Chunks->Read(static_cast<std::uint8_t*>(into), length) ? 0 : SPNG_IO_EOF;
    } catch (...) {
        source.Failure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

// Checks a decoder result: a read failure, the end of the input, or the
// decoder's own message.
void Check(int result, const TSource& source) {
    if (result == 0) {
        return;
    }
    if (source.Failure) {
        std::rethrow_exception(source.Failure);
    }
    if (result == SPNG_IO_EOF) {
        ThrowTruncated(Format);
    }
    // The compressed picture data ends before the rows do, or does not
    // decode: said so rather than in the decoder's words.
    if (result == SPNG_EIDAT_TOO_SHORT) {
        ThrowInvalid(Format, "the picture data is truncated");
    }
    if (result == SPNG_EIDAT_STREAM || result == SPNG_EZLIB) {
        ThrowInvalid(Format, "the picture data is corrupt");
    }
    ThrowInvalid(Format, spng_strerror(result));
}

// The size in the IHDR chunk, checked before the decoder sees it: the decoder
// refuses sides above 2^31 - 1 only with "arithmetic overflow".
void CheckHeaderSize(TPictureInput& input, std::uint64_t maxPixels) {
    const std::span<const std::uint8_t> head = input.Peek(24);
    if (head.size() == 24 && std::memcmp(head.data() + 12, "IHDR", 4) == 0) {
        CheckPictureSize(Format, Big32(head.data() + 16), Big32(head.data() + 20), maxPixels);
    }
}

// Where the pixels of each of the seven interlacing passes lie: pass p fills
// columns XStart[p], XStart[p] + XStep[p], ...
constexpr int XStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int XStep[7] = {8, 8, 4, 4, 2, 2, 1};

// Decodes row by row into the picture through one row of the decoder's
// format: RGB8, or RGBA16 for 16-bit samples, scaled here by the common
// rule. An interlaced picture comes as the rows of seven passes, each pass's
// pixels in their own columns of the row, so only those are converted.
void DecodeRows(spng_ctx* context, const TSource& source, TBitmap& picture, bool deep,
                bool interlaced) {
    const std::size_t width = static_cast<std::size_t>(picture.Width());
    const int format = deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGB8;
    Check(spng_decode_image(context, nullptr, 0, format, SPNG_DECODE_PROGRESSIVE), source);
    const std::size_t pixelBytes = deep ? 8 : 3;
    std::vector<std::uint8_t> decoded(deep || interlaced ? width * pixelBytes : 0);
    for (;;) {
        spng_row_info info{};
        int result = spng_get_row_info(context, &info);
        if (result == SPNG_EOI) {
            return;
        }
        Check(result, source);
        std::uint8_t* row = picture.ScanLine(static_cast<int>(info.row_num));
        if (!deep && !interlaced) {
            // Whole rows of 8-bit samples land in place, turned to BGR there.
            result = spng_decode_row(context, row, width * 3);
            if (result != 0 && result != SPNG_EOI) {
                Check(result, source);
            }
            SwapRedBlue(row, width);
            if (result == SPNG_EOI) {
                return;
            }
            continue;
        }
        result = spng_decode_row(context, decoded.data(), decoded.size());
        if (result != 0 && result != SPNG_EOI) {
            Check(result, source);
        }
        const std::size_t first = interlaced ? XStart[info.pass] : 0;
        const std::size_t step = interlaced ? XStep[info.pass] : 1;
        for (std::size_t x = first; x < width; x += step) {
            const std::uint8_t* from = decoded.data() + x * pixelBytes;
            std::uint8_t* to = row + 3 * x;
            if (deep) {
                std::uint16_t rgba[4];
                std::memcpy(rgba, from, sizeof rgba);
                to[0] = Scale16(rgba[2]);
                to[1] = Scale16(rgba[1]);
                to[2] = Scale16(rgba[0]);
            } else {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
        }
        if (result == SPNG_EOI) {
            return;
        }
    }
}

} // namespace

TBitmap ReadPng(TPictureInput& input, const TReadLimits& limits) {
    CheckHeaderSize(input, limits.WholeMaxPixels);
    const Context context(spng_ctx_new(0));
    if (!context) {
        throw EOutOfMemory("Out of memory");
    }
    TCriticalChunks chunks(input);
    TSource source{&chunks, nullptr};
    Check(spng_set_png_stream(context.get(), ReadFromInput, &source), source);
    Check(spng_set_chunk_limits(context.get(), ChunkSizeLimit, ChunkCacheLimit), source);
    spng_ihdr header{};
    Check(spng_get_ihdr(context.get(), &header), source);
    const bool deep = header.bit_depth == 16;
    // The decoder keeps about three rows as stored, one in our format, and
    // ours: at most 8 bytes a pixel each.
    CheckWorkingMemory(Format, "for its row width", header.width, header.height,
                       std::uint64_t{header.width} * 5 * 8);
    TBitmap picture = NewPicture(Format, header.width, header.height, limits.WholeMaxPixels);
    DecodeRows(context.get(), source, picture, deep,
               header.interlace_method != SPNG_INTERLACE_NONE);
    // The rest of the file up to IEND: this checks the last picture chunk's
    // CRC, which the decoder reads only after the last row, and finds a file
    // cut short after its picture data.
    Check(spng_decode_chunks(context.get()), source);
    return picture;
}

} // namespace Formats
