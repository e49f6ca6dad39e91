// PNG through libspng, which reports failures by return codes (no longjmp)
// and reads from a callback, so the file streams in as it is decoded. It asks
// for nothing past IEND, so in a stream the next picture is left unread. The
// picture data of 8-bit pictures that are not interlaced is decoded by
// TPngData (PngData.h) once libspng has read the header.

#include "FormatError.h"
#include "FormatReaders.h"
#include "FormatRows.h"
#include "PictureInput.h"
#include "PictureRows.h"
#include "PngData.h"
#include "WholeRows.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <spng.h>
#include <vector>
#include <zlib.h>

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

void PutPngNumber(std::uint8_t* bytes, std::uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// The file as the decoder sees it: the signature and the critical chunks
// (IHDR, PLTE, IDAT, IEND, and any unknown one, which the decoder refuses),
// while every ancillary chunk is skipped unread. None of them changes the
// 24-bit picture, and the decoder would refuse one whose length or contents
// it finds wrong, or keep a large text in memory: other readers ignore such
// chunks too. A suggested palette (PLTE) of a picture that is not a palette
// one is skipped with them, as other readers do. Skipped bytes cost reading
// time only.
class TCriticalChunks final : public TPngChunkSource {
public:
    explicit TCriticalChunks(TPictureInput& input) : Input(input) {}

    // The next length bytes of the filtered file into into; fewer when the
    // input ends first.
    std::size_t Read(std::uint8_t* into, std::size_t length) override {
        Handed += length;
        const std::size_t asked = length;
        while (length > 0) {
            if (Passing == 0 && !NextChunk()) {
                return asked - length;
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
            const std::size_t got = Input.Read(into, part);
            Passing -= got;
            into += got;
            length -= got;
            if (got < part) {
                return asked - length;
            }
        }
        return asked;
    }

    // Bytes asked for so far.
    std::uint64_t BytesHanded() const noexcept { return Handed; }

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
            const std::uint32_t length = PngNumber(header);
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
    std::uint64_t Handed = 0;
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
        return source.Chunks->Read(static_cast<std::uint8_t*>(into), length) == length
                   ? 0
                   : SPNG_IO_EOF;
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
    ThrowPngFailure(result);
}

// The decoder over the input, its header read: the state that the read
// callback points into, so it stays where it was made.
class TPngDecoder {
public:
    explicit TPngDecoder(TPictureInput& input) : Chunks(input), Source{&Chunks, nullptr} {
        Png.reset(spng_ctx_new(0));
        if (!Png) {
            throw EOutOfMemory("Out of memory");
        }
        Verify(spng_set_png_stream(Png.get(), ReadFromInput, &Source));
        Verify(spng_set_chunk_limits(Png.get(), ChunkSizeLimit, ChunkCacheLimit));
        Verify(spng_get_ihdr(Png.get(), &Header));
    }
    TPngDecoder(const TPngDecoder&) = delete;
    TPngDecoder& operator=(const TPngDecoder&) = delete;

    const spng_ihdr& Ihdr() const noexcept { return Header; }
    bool Deep() const noexcept { return Header.bit_depth == 16; }
    // Grey, with or without alpha: handed out as grey.
    bool Grey() const noexcept {
        return Header.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
               Header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    }
    bool Interlaced() const noexcept { return Header.interlace_method != SPNG_INTERLACE_NONE; }

    // The chunks after IHDR, for TPngData to read the picture data in the
    // decoder's place, when the decoder has read no further; null otherwise.
    // The decoder reads a chunk's CRC with the next chunk, so IHDR's is
    // checked here.
    TPngChunkSource* ChunksAfterHeader() {
        constexpr std::uint64_t throughIhdr = 8 + 8 + 13;
        if (Chunks.BytesHanded() == throughIhdr + 4) {
            return &Chunks;
        }
        if (Chunks.BytesHanded() != throughIhdr) {
            return nullptr;
        }
        std::uint8_t ihdr[17] = {'I', 'H', 'D', 'R'};
        PutPngNumber(ihdr + 4, Header.width);
        PutPngNumber(ihdr + 8, Header.height);
        ihdr[12] = Header.bit_depth;
        ihdr[13] = Header.color_type;
        ihdr[14] = Header.compression_method;
        ihdr[15] = Header.filter_method;
        ihdr[16] = Header.interlace_method;
        std::uint8_t stored[4];
        if (Chunks.Read(stored, sizeof stored) != sizeof stored) {
            ThrowTruncated(Format);
        }
        if (PngNumber(stored) != crc32(0, ihdr, sizeof ihdr)) {
            ThrowPngFailure(SPNG_ECHUNK_CRC);
        }
        return &Chunks;
    }

    // Begins decoding row by row into format, one of the TDecoded formats.
    void Start(int format) {
        Verify(spng_decode_image(Png.get(), nullptr, 0, format, SPNG_DECODE_PROGRESSIVE));
    }

    // Where the next row goes (for an interlaced picture, a row of a pass);
    // false once every row is decoded.
    bool NextRow(spng_row_info& info) {
        const int result = spng_get_row_info(Png.get(), &info);
        if (result == SPNG_EOI) {
            return false;
        }
        Verify(result);
        return true;
    }
    // The next row in the decoder's format, bytes long; false when it was
    // the last.
    bool DecodeRow(std::uint8_t* into, std::size_t bytes) {
        const int result = spng_decode_row(Png.get(), into, bytes);
        if (result == SPNG_EOI) {
            return false;
        }
        Verify(result);
        return true;
    }
    // The rest of the file up to IEND: this checks the last picture chunk's
    // CRC, which the decoder reads only after the last row, and finds a file
    // cut short after its picture data.
    void Finish() { Verify(spng_decode_chunks(Png.get())); }

private:
    void Verify(int result) const { Check(result, Source); }

    TCriticalChunks Chunks;
    TSource Source;
    Context Png;
    spng_ihdr Header{};
};

// Where the pixels of each of the seven interlacing passes lie: pass p fills
// columns XStart[p], XStart[p] + XStep[p], ...
constexpr int XStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int XStep[7] = {8, 8, 4, 4, 2, 2, 1};

// The format rows are decoded in, and what it takes to turn a decoded row
// into the rows handed out: 8-bit RGB and grey straight into place (RGB
// turned to BGR there), 16-bit samples scaled by the common rule, alpha
// dropped.
struct TDecoded {
    int Format;
    std::size_t PixelBytes;
    TRowPixels Pixels;
    // Rows decoded straight into place, or converted from a row of their own.
    bool Direct;
    // 16-bit samples.
    bool Deep;

    // BGR rows, for a picture decoded whole into the 24-bit picture.
    static TDecoded Bgr(const TPngDecoder& decoder) noexcept {
        return decoder.Deep() ? TDecoded{SPNG_FMT_RGBA16, 8, TRowPixels::Bgr, false, true}
                              : TDecoded{SPNG_FMT_RGB8, 3, TRowPixels::Bgr, true, false};
    }
    // Grey rows for a grey picture, BGR ones for the others.
    static TDecoded Rows(const TPngDecoder& decoder) noexcept {
        if (!decoder.Grey()) {
            return Bgr(decoder);
        }
        const bool deep = decoder.Deep();
        // Grey and alpha as stored (the decoder takes no grey format for
        // them); alpha dropped.
        if (decoder.Ihdr().color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) {
            return {SPNG_FMT_PNG, deep ? 4u : 2u, TRowPixels::Grey, false, deep};
        }
        if (deep) {
            return {SPNG_FMT_GA16, 4, TRowPixels::Grey, false, true};
        }
        return {SPNG_FMT_G8, 1, TRowPixels::Grey, true, false};
    }

    // The pixels first, first + step, ... of a decoded row into row.
    void Convert(const std::uint8_t* decoded, std::size_t width, std::size_t first,
                 std::size_t step, std::uint8_t* row) const noexcept {
        for (std::size_t x = first; x < width; x += step) {
            const std::uint8_t* from = decoded + PixelBytes * x;
            if (Pixels == TRowPixels::Grey) {
                row[x] = Deep ? Scale16(Sample16(from)) : from[0];
                continue;
            }
            std::uint8_t* to = row + 3 * x;
            if (Deep) {
                to[0] = Scale16(Sample16(from + 4));
                to[1] = Scale16(Sample16(from + 2));
                to[2] = Scale16(Sample16(from));
            } else {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
        }
    }

private:
    // The decoder gives 16-bit samples in the host's byte order.
    static std::uint16_t Sample16(const std::uint8_t* bytes) noexcept {
        std::uint16_t sample = 0;
        std::memcpy(&sample, bytes, sizeof sample);
        return sample;
    }
};

// An interlaced picture comes as the rows of seven passes, each over the
// whole picture: it is decoded whole, each pass's pixels converted in their
// own columns of the row.
TBitmap DecodeInterlaced(TPngDecoder& decoder, std::uint64_t maxPixels) {
    const spng_ihdr& header = decoder.Ihdr();
    TBitmap picture = NewPicture(Format, header.width, header.height, maxPixels);
    const std::size_t width = header.width;
    const TDecoded decoded = TDecoded::Bgr(decoder);
    std::vector<std::uint8_t> row(width * decoded.PixelBytes);
    decoder.Start(decoded.Format);
    spng_row_info info{};
    while (decoder.NextRow(info)) {
        const bool more = decoder.DecodeRow(row.data(), row.size());
        decoded.Convert(row.data(), width, XStart[info.pass], XStep[info.pass],
                        picture.ScanLine(static_cast<int>(info.row_num)));
        if (!more) {
            break;
        }
    }
    decoder.Finish();
    return picture;
}

// The rows of a picture that is not interlaced, as they are decoded.
class TPngRows final : public TFormatRows {
public:
    TPngRows(std::unique_ptr<TPngDecoder> decoder, const TDecoded& decoded)
        : TFormatRows(static_cast<int>(decoder->Ihdr().width),
                      static_cast<int>(decoder->Ihdr().height), decoded.Pixels),
          Decoder(std::move(decoder)), Decoded(decoded),
          Row(decoded.Direct ? 0 : decoded.PixelBytes * Decoder->Ihdr().width) {
        Decoder->Start(Decoded.Format);
    }

private:
    void ReadRows(std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        const auto width = static_cast<std::size_t>(Width());
        for (int i = 0; i < count; ++i) {
            std::uint8_t* row = rows + i * pitch;
            if (Decoded.Direct) {
                Decoder->DecodeRow(row, Decoded.PixelBytes * width);
                if (Decoded.Pixels == TRowPixels::Bgr) {
                    SwapRedBlue(row, width);
                }
            } else {
                Decoder->DecodeRow(Row.data(), Row.size());
                Decoded.Convert(Row.data(), width, 0, 1, row);
            }
        }
        if (RowsRead() + count == Height()) {
            Decoder->Finish();
        }
    }

    std::unique_ptr<TPngDecoder> Decoder;
    TDecoded Decoded;
    // A decoded row, for rows that are converted.
    std::vector<std::uint8_t> Row;
};

// The rows of an 8-bit picture that is not interlaced, from TPngData: grey
// with or without alpha as grey, RGB with or without alpha as BGR, alpha
// dropped as libspng drops it.
class TUnfilteredRows final : public TFormatRows {
public:
    TUnfilteredRows(std::unique_ptr<TPngDecoder> decoder, TPngChunkSource& chunks)
        : TFormatRows(static_cast<int>(decoder->Ihdr().width),
                      static_cast<int>(decoder->Ihdr().height),
                      decoder->Grey() ? TRowPixels::Grey : TRowPixels::Bgr),
          Channels(ChannelsOf(decoder->Ihdr().color_type)), Decoder(std::move(decoder)),
          Data(chunks, Decoder->Ihdr().width, Decoder->Ihdr().height, Channels) {}

    // Whether the picture is one TPngData reads.
    static bool Takes(const spng_ihdr& header) noexcept {
        return header.bit_depth == 8 && header.interlace_method == SPNG_INTERLACE_NONE &&
               ChannelsOf(header.color_type) > 0;
    }

private:
    static std::size_t ChannelsOf(std::uint8_t colourType) noexcept {
        switch (colourType) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
            return 1;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            return 3;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
            return 4;
        default:
            return 0;
        }
    }

    void ReadRows(std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        const auto width = static_cast<std::size_t>(Width());
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* from = Data.NextRow();
            std::uint8_t* row = rows + i * pitch;
            switch (Channels) {
            case 1:
                std::memcpy(row, from, width);
                break;
            case 2:
                for (std::size_t x = 0; x < width; ++x) {
                    row[x] = from[2 * x];
                }
                break;
            default:
                for (std::size_t x = 0; x < width; ++x, from += Channels, row += 3) {
                    row[0] = from[2];
                    row[1] = from[1];
                    row[2] = from[0];
                }
            }
        }
        if (RowsRead() + count == Height()) {
            Data.Finish();
        }
    }

    std::size_t Channels;
    // Holds the chunks Data reads.
    std::unique_ptr<TPngDecoder> Decoder;
    TPngData Data;
};

} // namespace

std::unique_ptr<TRowReader> OpenPngRows(TPictureInput& input, const TReadLimits& limits,
                                        TPngDecoding decoding) {
    // The size in the IHDR chunk is checked before the decoder sees it: the
    // decoder refuses sides above 2^31 - 1 only with "arithmetic overflow".
    // An interlaced picture is held whole.
    const std::span<const std::uint8_t> head = input.Peek(29);
    if (head.size() == 29 && std::memcmp(head.data() + 12, "IHDR", 4) == 0) {
        CheckPictureSize(Format, PngNumber(head.data() + 16), PngNumber(head.data() + 20),
                         head[28] != 0 ? limits.WholeMaxPixels : limits.StreamedMaxPixels);
    }
    auto decoder = std::make_unique<TPngDecoder>(input);
    const spng_ihdr& header = decoder->Ihdr();
    // The decoder keeps about three rows as stored, one in our format, and
    // ours: at most 8 bytes a pixel each.
    CheckWorkingMemory(Format, "for its row width", header.width, header.height,
                       std::uint64_t{header.width} * 5 * 8);
    if (decoder->Interlaced()) {
        return WholeRows(DecodeInterlaced(*decoder, limits.WholeMaxPixels));
    }
    if (decoding == TPngDecoding::OwnFilters && TUnfilteredRows::Takes(header)) {
        if (TPngChunkSource* chunks = decoder->ChunksAfterHeader()) {
            return std::make_unique<TUnfilteredRows>(std::move(decoder), *chunks);
        }
    }
    const TDecoded decoded = TDecoded::Rows(*decoder);
    return std::make_unique<TPngRows>(std::move(decoder), decoded);
}

std::unique_ptr<TRowReader> OpenPngRows(TPictureInput& input, const TReadLimits& limits) {
    return OpenPngRows(input, limits, TPngDecoding::OwnFilters);
}

TBitmap ReadPng(TPictureInput& input, const TReadLimits& limits) {
    return ReadAllRows(*OpenPngRows(input, limits), Format);
}

} // namespace Formats
