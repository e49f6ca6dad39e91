// PBM, PGM and PPM, binary (P4, P5, P6) and plain (P1, P2, P3), and PAM (P7),
// read by hand: every header number is checked and the size refused before
// anything is allocated; the picture data streams in a row at a time, and
// nothing past the picture's last byte is read.

#include "FormatError.h"
#include "FormatReaders.h"
#include "FormatRows.h"
#include "PictureInput.h"
#include "PictureRows.h"
#include "WholeRows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "PNM";

// The header, comments included, may take at most this many bytes.
constexpr std::uint64_t HeaderLimit = std::uint64_t{1} << 20;
// Plain picture data may spend at most this many bytes a sample, plus a
// constant, on digits and white space, so an endless stream of blanks ends.
constexpr std::uint64_t PlainBytesPerSample = 64;
constexpr std::uint64_t PlainSlack = std::uint64_t{1} << 20;

// The input a byte at a time, taken from the bytes it has buffered, so that
// nothing past the picture's last byte is taken: in a stream another
// picture may follow.
class TByteReader {
public:
    explicit TByteReader(TPictureInput& input) : Input(input) {}
    ~TByteReader() { Release(); }
    TByteReader(const TByteReader&) = delete;
    TByteReader& operator=(const TByteReader&) = delete;

    // The next byte, or -1 at the end of the input.
    int Get() {
        if (Next == Bytes.size()) {
            Release();
            Bytes = Input.Buffered();
            if (Bytes.empty()) {
                return -1;
            }
        }
        ++Consumed;
        return Bytes[Next++];
    }

    // Exactly count bytes, or ThrowTruncated.
    void GetBlock(std::uint8_t* into, std::size_t count) {
        Release();
        if (Input.Read(into, count) < count) {
            ThrowTruncated(Format);
        }
        Consumed += count;
    }

    std::uint64_t BytesConsumed() const noexcept { return Consumed; }

private:
    // Hands the bytes taken back to the input as read.
    void Release() noexcept {
        Input.Consume(Next);
        Bytes = {};
        Next = 0;
    }

    TPictureInput& Input;
    std::span<const std::uint8_t> Bytes;
    std::size_t Next = 0;
    std::uint64_t Consumed = 0;
};

bool IsBlank(int c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c) noexcept {
    return c >= '0' && c <= '9';
}

// Skips a comment to its line's end, c being its '#'; c becomes that end.
void SkipComment(TByteReader& reader, int& c) {
    // The end of the input stops the loop as well; c is then -1, which the caller has to handle.
    while (c != '\n' && c != '\r' && c != -1) {
        if (reader.BytesConsumed() > HeaderLimit) {
            ThrowInvalid(Format, "the header is too long");
        }
        c = reader.Get();
    }
}

// The next header number, skipping white space and comments.
std::uint32_t HeaderNumber(TByteReader& reader, const char* what) {
    int c = reader.Get();
    for (;;) {
        // The count runs from the first byte of the file, so the limit covers the whole header and
        // not each number.
        if (reader.BytesConsumed() > HeaderLimit) {
            ThrowInvalid(Format, "the header is too long");
        }
        if (c == '#') {
            SkipComment(reader, c);
        } else if (IsBlank(c)) {
            c = reader.Get();
        } else {
            break;
        }
    }
    if (c == -1) {
        ThrowTruncated(Format);
    }
    if (!IsDigit(c)) {
        ThrowInvalid(Format, std::string("the ") + what + " is not a number");
    }
    std::uint64_t value = 0;
    while (IsDigit(c)) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit sum cannot overflow however many digits follow.
        if (value > 0xFFFFFFFFu) {
            ThrowInvalid(Format, std::string("the ") + what + " is too large");
        }
        c = reader.Get();
    }
    // One blank ends the number; in a binary file the data follows it.
    if (c != -1 && !IsBlank(c) && c != '#') {
        ThrowInvalid(Format, std::string("the ") + what + " is not a number");
    }
    // A comment may touch the number: for "255#x" and a line feed, the line feed is consumed here
    // in place of the single blank, and the next byte read is picture data.
    if (c == '#') {
        SkipComment(reader, c);
    }
    return static_cast<std::uint32_t>(value);
}

// Plain data: the next number, or for PBM the next digit alone.
class TPlainSamples {
public:
    TPlainSamples(TByteReader& reader, std::uint64_t samples, bool singleDigits)
        : Reader(reader), SingleDigits(singleDigits),
          Limit(samples > (UINT64_MAX - PlainSlack) / PlainBytesPerSample - reader.BytesConsumed()
                    ? UINT64_MAX
                    : reader.BytesConsumed() + samples * PlainBytesPerSample + PlainSlack) {}

    std::uint32_t Next() {
        int c = Reader.Get();
        while (IsBlank(c)) {
            // The allowance is shared by all samples, so one long gap is accepted if the total
            // stays within it.
            if (Reader.BytesConsumed() > Limit) {
                ThrowInvalid(Format, "too much white space in the picture data");
            }
            c = Reader.Get();
        }
        if (c == -1) {
            ThrowTruncated(Format);
        }
        if (!IsDigit(c)) {
            ThrowInvalid(Format, "a sample is not a number");
        }
        // PBM digits may stand without blanks between them: "101" gives 1, 0 and 1 in three calls.
        // Digits above 1 are returned too and are left to the caller to refuse.
        if (SingleDigits) {
            return static_cast<std::uint32_t>(c - '0');
        }
        std::uint32_t value = 0;
        while (IsDigit(c)) {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            // Stopping here keeps the next step at 655359 or less, well inside 32 bits. The
            // picture's own maximum value is tested later, in Checked.
            if (value > 65535) {
                ThrowInvalid(Format, "a sample exceeds the maximum value");
            }
            c = Reader.Get();
        }
        // The blank after a number is consumed with it. The end of the input is accepted as well,
        // so the last sample needs no line end; a '#' is refused, since comments are skipped only
        // in the header.
        if (c != -1 && !IsBlank(c)) {
            ThrowInvalid(Format, "a sample is not a number");
        }
        return value;
    }

private:
    TByteReader& Reader;
    bool SingleDigits;
    std::uint64_t Limit;
};

// The comparison must come before the scaling, whose result would not fit 8 bits for a larger
// sample. With a maximum of 15, a sample of 7 becomes (7 * 255 + 7) / 15 = 119; with 255 the
// scaling would change nothing and is skipped.
std::uint8_t Checked(std::uint32_t sample, std::uint32_t maxValue) {
    if (sample > maxValue) {
        ThrowInvalid(Format, "a sample exceeds the maximum value");
    }
    return maxValue == 255 ? static_cast<std::uint8_t>(sample) : ScaleSample(sample, maxValue);
}

// What the samples of a pixel mean: PBM's packed bits (1 black), or the
// first one, three or four samples of each pixel as grey, RGB or CMYK.
// Samples past those, such as alpha, are passed over.
enum class TColours { Bits, Grey, Rgb, Cmyk };

struct TSampleLayout {
    TColours Colours = TColours::Grey;
    std::size_t Channels = 1;
    std::uint32_t MaxValue = 255;
};

// Where a row's pixels go: one byte of grey a pixel, or three of BGR.
class TRowOut {
public:
    TRowOut(std::uint8_t* row, TRowPixels pixels) noexcept
        : Row(row), Grey(pixels == TRowPixels::Grey) {}

    void Level(std::size_t x, std::uint8_t level) const noexcept {
        if (Grey) {
            Row[x] = level;
        } else {
            Row[3 * x] = Row[3 * x + 1] = Row[3 * x + 2] = level;
        }
    }
    void Colour(std::size_t x, std::uint8_t red, std::uint8_t green,
                std::uint8_t blue) const noexcept {
        Row[3 * x] = blue;
        Row[3 * x + 1] = green;
        Row[3 * x + 2] = red;
    }

private:
    std::uint8_t* Row;
    bool Grey;
};

// The pixels a picture of these samples is handed out in.
TRowPixels PixelsOf(TColours colours) noexcept {
    return colours == TColours::Rgb || colours == TColours::Cmyk ? TRowPixels::Bgr
                                                                 : TRowPixels::Grey;
}

// Binary rows, one at a time.
class TBinaryRows {
public:
    TBinaryRows(const TSampleLayout& layout, std::size_t width)
        : Layout(layout), Width(width), SampleBytes(layout.MaxValue > 255 ? 2 : 1),
          RowBytes(layout.Colours == TColours::Bits ? (width + 7) / 8
                                                    : width * layout.Channels * SampleBytes),
          // Video frames are 8-bit RGB or grey: those go without a sample
          // check (none can exceed 255), straight into the row.
          Direct(layout.MaxValue == 255 &&
                 ((layout.Colours == TColours::Rgb && layout.Channels == 3) ||
                  (layout.Colours == TColours::Grey && layout.Channels == 1))),
          Packed(Direct ? 0 : RowBytes) {}

    void Read(TByteReader& reader, std::uint8_t* row) {
        if (Direct) {
            reader.GetBlock(row, RowBytes);
            if (Layout.Colours == TColours::Rgb) {
                SwapRedBlue(row, Width);
            }
            return;
        }
        reader.GetBlock(Packed.data(), RowBytes);
        const TRowOut out(row, PixelsOf(Layout.Colours));
        const std::size_t channels = Layout.Channels;
        for (std::size_t x = 0; x < Width; ++x) {
            if (Layout.Colours == TColours::Bits) {
                const bool black = (Packed[x / 8] >> (7 - x % 8)) & 1;
                out.Level(x, black ? 0 : 255);
                continue;
            }
            const auto level = [&](std::size_t c) {
                const std::size_t at = (x * channels + c) * SampleBytes;
                const std::uint32_t sample =
                    SampleBytes == 2 ? std::uint32_t{Packed[at]} << 8 | Packed[at + 1] : Packed[at];
                return Checked(sample, Layout.MaxValue);
            };
            switch (Layout.Colours) {
            case TColours::Bits:
            case TColours::Grey:
                out.Level(x, level(0));
                break;
            case TColours::Rgb:
                out.Colour(x, level(0), level(1), level(2));
                break;
            case TColours::Cmyk: {
                const std::uint8_t black = level(3);
                out.Colour(x, InkToLight(level(0), black), InkToLight(level(1), black),
                           InkToLight(level(2), black));
                break;
            }
            }
        }
    }

private:
    TSampleLayout Layout;
    std::size_t Width;
    std::size_t SampleBytes;
    std::size_t RowBytes;
    bool Direct;
    std::vector<std::uint8_t> Packed;
};

// PAM's header: lines of a keyword and its value after "P7", up to ENDHDR.
struct TPamHeader {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Depth = 0;
    std::uint32_t MaxValue = 0;
    std::string TupleType;
};

// The next header line, without its newline.
std::string HeaderLine(TByteReader& reader) {
    std::string line;
    for (int c = reader.Get(); c != '\n'; c = reader.Get()) {
        if (c == -1) {
            ThrowTruncated(Format);
        }
        if (reader.BytesConsumed() > HeaderLimit) {
            ThrowInvalid(Format, "the header is too long");
        }
        line += static_cast<char>(c);
    }
    return line;
}

std::uint32_t PamNumber(const std::string& text, const char* keyword) {
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            ThrowInvalid(Format, std::string(keyword) + " is not a number");
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) {
            ThrowInvalid(Format, std::string(keyword) + " is too large");
        }
    }
    if (text.empty()) {
        ThrowInvalid(Format, std::string(keyword) + " is not a number");
    }
    return static_cast<std::uint32_t>(value);
}

TPamHeader ReadPamHeader(TByteReader& reader) {
    TPamHeader header;
    if (const int c = reader.Get(); c != '\n') {
        ThrowInvalid(Format,
                     c == -1 ? "the header is truncated" : "P7 is not followed by a newline");
    }
    bool width = false;
    bool height = false;
    bool depth = false;
    bool maxValue = false;
    for (;;) {
        const std::string line = HeaderLine(reader);
        const std::size_t first = line.find_first_not_of(" \t\r\v\f");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const std::size_t keywordEnd =
            std::min(line.find_first_of(" \t\r\v\f", first), line.size());
        const std::string keyword = line.substr(first, keywordEnd - first);
        const std::size_t valueStart =
            std::min(line.find_first_not_of(" \t\r\v\f", keywordEnd), line.size());
        const std::size_t valueEnd = line.find_last_not_of(" \t\r\v\f");
        const std::string value =
            valueStart < line.size() ? line.substr(valueStart, valueEnd + 1 - valueStart) : "";
        if (keyword == "ENDHDR") {
            break;
        }
        if (keyword == "WIDTH") {
            header.Width = PamNumber(value, "WIDTH");
            width = true;
        } else if (keyword == "HEIGHT") {
            header.Height = PamNumber(value, "HEIGHT");
            height = true;
        } else if (keyword == "DEPTH") {
            header.Depth = PamNumber(value, "DEPTH");
            depth = true;
        } else if (keyword == "MAXVAL") {
            header.MaxValue = PamNumber(value, "MAXVAL");
            maxValue = true;
        } else if (keyword == "TUPLTYPE") {
            // Repeated TUPLTYPE lines make one type, netpbm says.
            header.TupleType += (header.TupleType.empty() ? "" : " ") + value;
        } else {
            ThrowInvalid(Format, "the header has a line that is no PAM header line");
        }
    }
    if (!width || !height || !depth || !maxValue) {
        ThrowInvalid(Format, "the header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
    }
    return header;
}

// The meaning of a PAM's samples: by its tuple type where it is one of
// netpbm's, otherwise by its depth (one or two samples grey, three or four
// RGB), any alpha passed over.
TSampleLayout PamLayout(const TPamHeader& header) {
    if (header.MaxValue == 0 || header.MaxValue > 65535) {
        ThrowInvalid(Format, "MAXVAL is not between 1 and 65535");
    }
    // CMYK with alpha is the deepest tuple type read.
    if (header.Depth == 0 || header.Depth > 5) {
        ThrowInvalid(Format, "DEPTH is not between 1 and 5");
    }
    const std::string& type = header.TupleType;
    TColours colours = header.Depth <= 2 ? TColours::Grey : TColours::Rgb;
    std::uint32_t needed = 1;
    if (type == "BLACKANDWHITE" || type == "GRAYSCALE" || type == "BLACKANDWHITE_ALPHA" ||
        type == "GRAYSCALE_ALPHA") {
        colours = TColours::Grey;
    } else if (type == "RGB" || type == "RGB_ALPHA") {
        colours = TColours::Rgb;
        needed = 3;
    } else if (type == "CMYK" || type == "CMYK_ALPHA") {
        colours = TColours::Cmyk;
        needed = 4;
    } else if (header.Depth == 5) {
        ThrowInvalid(Format, "a DEPTH of 5 needs the tuple type CMYK_ALPHA");
    }
    if (header.Depth < needed) {
        ThrowInvalid(Format, "DEPTH is too small for TUPLTYPE " + type);
    }
    return {colours, header.Depth, header.MaxValue};
}

// Plain rows (P1, P2, P3), one at a time.
class TPlainRows {
public:
    TPlainRows(TByteReader& reader, int kind, std::uint32_t maxValue, std::uint64_t width,
               std::uint64_t height)
        : Kind(kind), MaxValue(maxValue), Width(static_cast<std::size_t>(width)),
          Samples(reader, width * height * (kind == 3 ? 3 : 1), kind == 1) {}

    void Read(std::uint8_t* row) {
        const TRowOut out(row, Kind == 3 ? TRowPixels::Bgr : TRowPixels::Grey);
        for (std::size_t x = 0; x < Width; ++x) {
            if (Kind == 1) {
                const std::uint32_t bit = Samples.Next();
                if (bit > 1) {
                    ThrowInvalid(Format, "a PBM sample is neither 0 nor 1");
                }
                out.Level(x, bit == 1 ? 0 : 255);
            } else if (Kind == 2) {
                out.Level(x, Checked(Samples.Next(), MaxValue));
            } else {
                const std::uint8_t red = Checked(Samples.Next(), MaxValue);
                const std::uint8_t green = Checked(Samples.Next(), MaxValue);
                out.Colour(x, red, green, Checked(Samples.Next(), MaxValue));
            }
        }
    }

private:
    int Kind;
    std::uint32_t MaxValue;
    std::size_t Width;
    TPlainSamples Samples;
};

// The picture's rows as they come. Once the last is read, the bytes taken
// are handed back to the input, which the next picture of a stream is read
// from.
class TPnmRows final : public TFormatRows {
public:
    // Binary rows.
    TPnmRows(std::unique_ptr<TByteReader> reader, const TSampleLayout& layout, std::uint32_t width,
             std::uint32_t height)
        : TFormatRows(static_cast<int>(width), static_cast<int>(height), PixelsOf(layout.Colours)),
          Reader(std::move(reader)), Binary(std::in_place, layout, width) {}
    // Plain rows of kind 1, 2 or 3.
    TPnmRows(std::unique_ptr<TByteReader> reader, int kind, std::uint32_t maxValue,
             std::uint32_t width, std::uint32_t height)
        : TFormatRows(static_cast<int>(width), static_cast<int>(height),
                      kind == 3 ? TRowPixels::Bgr : TRowPixels::Grey),
          Reader(std::move(reader)), Plain(std::in_place, *Reader, kind, maxValue, width, height) {}

private:
    void ReadRows(std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        for (int i = 0; i < count; ++i) {
            if (Binary) {
                Binary->Read(*Reader, rows + i * pitch);
            } else {
                Plain->Read(rows + i * pitch);
            }
        }
        if (RowsRead() + count == Height()) {
            Plain.reset();
            Reader.reset();
        }
    }

    std::unique_ptr<TByteReader> Reader;
    std::optional<TBinaryRows> Binary;
    std::optional<TPlainRows> Plain;
};

} // namespace

std::unique_ptr<TRowReader> OpenPnmRows(TPictureInput& input, const TReadLimits& limits) {
    auto reader = std::make_unique<TByteReader>(input);
    const int p = reader->Get();
    const int kind = reader->Get() - '0';
    if (p != 'P' || kind < 1 || kind > 7) {
        ThrowInvalid(Format, "unknown magic number");
    }
    const std::uint64_t maxPixels = limits.StreamedMaxPixels;
    if (kind == 7) {
        const TPamHeader header = ReadPamHeader(*reader);
        CheckPictureSize(Format, header.Width, header.Height, maxPixels);
        const TSampleLayout layout = PamLayout(header);
        return std::make_unique<TPnmRows>(std::move(reader), layout, header.Width, header.Height);
    }
    const std::uint32_t width = HeaderNumber(*reader, "width");
    const std::uint32_t height = HeaderNumber(*reader, "height");
    CheckPictureSize(Format, width, height, maxPixels);
    std::uint32_t maxValue = 1;
    if (kind != 1 && kind != 4) {
        maxValue = HeaderNumber(*reader, "maximum value");
        if (maxValue == 0 || maxValue > 65535) {
            ThrowInvalid(Format, "the maximum value is not between 1 and 65535");
        }
    }
    if (kind < 4) {
        return std::make_unique<TPnmRows>(std::move(reader), kind, maxValue, width, height);
    }
    const TColours colours = kind == 4   ? TColours::Bits
                             : kind == 5 ? TColours::Grey
                                         : TColours::Rgb;
    return std::make_unique<TPnmRows>(
        std::move(reader), TSampleLayout{colours, kind == 6 ? 3u : 1u, maxValue}, width, height);
}

TBitmap ReadPnm(TPictureInput& input, const TReadLimits& limits) {
    return ReadAllRows(*OpenPnmRows(input, limits), Format);
}

} // namespace Formats
