// PBM, PGM and PPM, binary (P4, P5, P6) and plain (P1, P2, P3), and PAM (P7),
// read by hand: every header number is checked and the size refused before
// anything is allocated; the picture data streams in a row at a time, and
// nothing past the picture's last byte is read.

#include "FormatError.h"
#include "FormatReaders.h"
#include "PictureInput.h"
#include "PictureRows.h"

#include <cstring>
#include <span>
#include <string>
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
        if (value > 0xFFFFFFFFu) {
            ThrowInvalid(Format, std::string("the ") + what + " is too large");
        }
        c = reader.Get();
    }
    // One blank ends the number; in a binary file the data follows it.
    if (c != -1 && !IsBlank(c) && c != '#') {
        ThrowInvalid(Format, std::string("the ") + what + " is not a number");
    }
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
          Limit(reader.BytesConsumed() + samples * PlainBytesPerSample + PlainSlack) {}

    std::uint32_t Next() {
        int c = Reader.Get();
        while (IsBlank(c)) {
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
        if (SingleDigits) {
            return static_cast<std::uint32_t>(c - '0');
        }
        std::uint32_t value = 0;
        while (IsDigit(c)) {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            if (value > 65535) {
                ThrowInvalid(Format, "a sample exceeds the maximum value");
            }
            c = Reader.Get();
        }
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

void ReadBinaryRows(TByteReader& reader, TBitmap& picture, const TSampleLayout& layout) {
    const std::size_t width = static_cast<std::size_t>(picture.Width());
    const std::size_t channels = layout.Channels;
    const std::uint32_t maxValue = layout.MaxValue;
    const std::size_t sampleBytes = maxValue > 255 ? 2 : 1;
    const bool bits = layout.Colours == TColours::Bits;
    const std::size_t rowBytes = bits ? (width + 7) / 8 : width * channels * sampleBytes;
    // Video frames are 8-bit RGB or grey: those go without a sample check
    // (none can exceed 255) and, for RGB, straight into the row.
    const bool plainRgb = layout.Colours == TColours::Rgb && channels == 3 && maxValue == 255;
    const bool plainGrey = layout.Colours == TColours::Grey && channels == 1 && maxValue == 255;
    std::vector<std::uint8_t> packed(plainRgb ? 0 : rowBytes);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        if (plainRgb) {
            reader.GetBlock(row, rowBytes);
            SwapRedBlue(row, width);
            continue;
        }
        reader.GetBlock(packed.data(), rowBytes);
        if (plainGrey) {
            for (std::size_t x = 0; x < width; ++x, row += 3) {
                row[0] = row[1] = row[2] = packed[x];
            }
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, row += 3) {
            if (bits) {
                const bool black = (packed[x / 8] >> (7 - x % 8)) & 1;
                row[0] = row[1] = row[2] = black ? 0 : 255;
                continue;
            }
            const auto level = [&](std::size_t c) {
                const std::size_t at = (x * channels + c) * sampleBytes;
                const std::uint32_t sample =
                    sampleBytes == 2 ? std::uint32_t{packed[at]} << 8 | packed[at + 1] : packed[at];
                return Checked(sample, maxValue);
            };
            switch (layout.Colours) {
            case TColours::Bits:
            case TColours::Grey:
                row[0] = row[1] = row[2] = level(0);
                break;
            case TColours::Rgb:
                row[2] = level(0);
                row[1] = level(1);
                row[0] = level(2);
                break;
            case TColours::Cmyk: {
                const std::uint8_t black = level(3);
                row[2] = InkToLight(level(0), black);
                row[1] = InkToLight(level(1), black);
                row[0] = InkToLight(level(2), black);
                break;
            }
            }
        }
    }
}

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

void ReadPlainRows(TByteReader& reader, TBitmap& picture, int kind, std::uint32_t maxValue) {
    const std::size_t width = static_cast<std::size_t>(picture.Width());
    const std::size_t channels = kind == 3 ? 3 : 1;
    TPlainSamples samples(reader, std::uint64_t(width) * std::uint64_t(picture.Height()) * channels,
                          kind == 1);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (std::size_t x = 0; x < width; ++x, row += 3) {
            if (kind == 1) {
                const std::uint32_t bit = samples.Next();
                if (bit > 1) {
                    ThrowInvalid(Format, "a PBM sample is neither 0 nor 1");
                }
                row[0] = row[1] = row[2] = bit == 1 ? 0 : 255;
                continue;
            }
            std::uint8_t levels[3];
            for (std::size_t c = 0; c < channels; ++c) {
                levels[c] = Checked(samples.Next(), maxValue);
            }
            row[0] = levels[channels - 1];
            row[1] = levels[channels == 3 ? 1 : 0];
            row[2] = levels[0];
        }
    }
}

} // namespace

TBitmap ReadPnm(TPictureInput& input, const TReadLimits& limits) {
    const std::uint64_t maxPixels = limits.WholeMaxPixels;
    TByteReader reader(input);
    const int p = reader.Get();
    const int kind = reader.Get() - '0';
    if (p != 'P' || kind < 1 || kind > 7) {
        ThrowInvalid(Format, "unknown magic number");
    }
    if (kind == 7) {
        const TPamHeader header = ReadPamHeader(reader);
        CheckPictureSize(Format, header.Width, header.Height, maxPixels);
        const TSampleLayout layout = PamLayout(header);
        TBitmap picture = NewPicture(Format, header.Width, header.Height, maxPixels);
        ReadBinaryRows(reader, picture, layout);
        return picture;
    }
    const std::uint32_t width = HeaderNumber(reader, "width");
    const std::uint32_t height = HeaderNumber(reader, "height");
    CheckPictureSize(Format, width, height, maxPixels);
    std::uint32_t maxValue = 1;
    if (kind != 1 && kind != 4) {
        maxValue = HeaderNumber(reader, "maximum value");
        if (maxValue == 0 || maxValue > 65535) {
            ThrowInvalid(Format, "the maximum value is not between 1 and 65535");
        }
    }
    TBitmap picture = NewPicture(Format, width, height, maxPixels);
    if (kind >= 4) {
        const TColours colours = kind == 4   ? TColours::Bits
                                 : kind == 5 ? TColours::Grey
                                             : TColours::Rgb;
        ReadBinaryRows(reader, picture, {colours, kind == 6 ? 3u : 1u, maxValue});
    } else {
        ReadPlainRows(reader, picture, kind, maxValue);
    }
    return picture;
}

} // namespace Formats
