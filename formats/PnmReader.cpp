// PBM, PGM and PPM, binary (P4, P5, P6) and plain (P1, P2, P3), read by hand:
// every header number is checked and the size refused before anything is
// allocated; the picture data streams in a row at a time.

#include "FormatError.h"
#include "FormatReaders.h"
#include "PictureInput.h"
#include "PictureRows.h"

#include <array>
#include <cstring>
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

// Buffered bytes of the input.
class TByteReader {
public:
    explicit TByteReader(TPictureInput& input) : Input(input) {}

    // The next byte, or -1 at the end of the input.
    int Get() {
        // Next equals End before the first fill too, so the first call loads the buffer.
        if (Next == End && !Fill()) {
            return -1;
        }
        // Counts bytes handed out, not bytes buffered; the header and white space limits are
        // measured with it, so a fill of 64 KB does not use them up.
        ++Consumed;
        return Buffer[Next++];
    }

    // Exactly count bytes, or ThrowTruncated.
    void GetBlock(std::uint8_t* into, std::size_t count) {
        // A block may span several fills: with 10 bytes left and 25 wanted, 10 are copied, the
        // buffer is refilled and the other 15 follow.
        while (count > 0) {
            if (Next == End && !Fill()) {
                ThrowTruncated(Format);
            }
            const std::size_t part = std::min(count, End - Next);
            std::memcpy(into, Buffer.data() + Next, part);
            Next += part;
            Consumed += part;
            into += part;
            count -= part;
        }
    }

    std::uint64_t BytesConsumed() const noexcept { return Consumed; }

private:
    // Overwrites the buffer, so it may be called only when Next has reached End. At the end of the
    // input both become 0, and a later Get tries the input again and returns -1.
    bool Fill() {
        Next = 0;
        End = Input.Read(Buffer.data(), Buffer.size());
        return End > 0;
    }

    TPictureInput& Input;
    std::array<std::uint8_t, 1 << 16> Buffer{};
    std::size_t Next = 0;
    std::size_t End = 0;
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
    // The limit starts from the bytes already consumed, so the header does not count against it. A
    // 2 x 2 PPM has 12 samples and gets 12 * 64 + 1048576 = 1049344 bytes.
    TPlainSamples(TByteReader& reader, std::uint64_t samples, bool singleDigits)
        : Reader(reader), SingleDigits(singleDigits),
          Limit(reader.BytesConsumed() + samples * PlainBytesPerSample + PlainSlack) {}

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

void ReadBinaryRows(TByteReader& reader, TBitmap& picture, int kind, std::uint32_t maxValue) {
    const std::size_t width = static_cast<std::size_t>(picture.Width());
    const std::size_t channels = kind == 6 ? 3 : 1;
    const std::size_t sampleBytes = maxValue > 255 ? 2 : 1;
    // PBM rows are padded to whole bytes, the others are not: at width 10 a P4 row takes 2 bytes,
    // a P6 row 30, or 60 when the maximum value is above 255.
    const std::size_t rowBytes = kind == 4 ? (width + 7) / 8 : width * channels * sampleBytes;
    std::vector<std::uint8_t> packed(rowBytes);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        reader.GetBlock(packed.data(), rowBytes);
        for (std::size_t x = 0; x < width; ++x, row += 3) {
            if (kind == 4) {
                // The first pixel is in the top bit: x = 10 reads byte 1 shifted right by 5. A set
                // bit is black.
                const bool black = (packed[x / 8] >> (7 - x % 8)) & 1;
                row[0] = row[1] = row[2] = black ? 0 : 255;
                continue;
            }
            std::uint8_t levels[3];
            for (std::size_t c = 0; c < channels; ++c) {
                const std::size_t at = (x * channels + c) * sampleBytes;
                // Two-byte samples have the high byte first: 0x01 0x2C is 300.
                const std::uint32_t sample =
                    sampleBytes == 2 ? std::uint32_t{packed[at]} << 8 | packed[at + 1] : packed[at];
                levels[c] = Checked(sample, maxValue);
            }
            // levels holds red, green, blue, while the picture stores blue first. With one channel
            // all three indices are 0, which repeats the grey level and leaves the unset entries
            // unread.
            row[0] = levels[channels - 1];
            row[1] = levels[channels == 3 ? 1 : 0];
            row[2] = levels[0];
        }
    }
}

void ReadPlainRows(TByteReader& reader, TBitmap& picture, int kind, std::uint32_t maxValue) {
    const std::size_t width = static_cast<std::size_t>(picture.Width());
    const std::size_t channels = kind == 3 ? 3 : 1;
    // Multiplied in 64 bits, as three samples a pixel could exceed 32 bits at large sizes.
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

TBitmap ReadPnm(TPictureInput& input) {
    TByteReader reader(input);
    const int p = reader.Get();
    // An input that ends here gives -1, so kind becomes negative and is refused below with the
    // other unknown values.
    const int kind = reader.Get() - '0';
    if (p != 'P' || kind < 1 || kind > 6) {
        ThrowInvalid(Format, "unknown magic number");
    }
    const std::uint32_t width = HeaderNumber(reader, "width");
    const std::uint32_t height = HeaderNumber(reader, "height");
    // Refuses a bad size before the maximum value is read, so that the size is the error reported;
    // NewPicture repeats the check.
    CheckPictureSize(Format, width, height);
    // PBM headers carry no maximum value. The 1 also keeps sampleBytes at 1 in ReadBinaryRows.
    std::uint32_t maxValue = 1;
    if (kind != 1 && kind != 4) {
        maxValue = HeaderNumber(reader, "maximum value");
        if (maxValue == 0 || maxValue > 65535) {
            ThrowInvalid(Format, "the maximum value is not between 1 and 65535");
        }
    }
    TBitmap picture = NewPicture(Format, width, height);
    if (kind >= 4) {
        ReadBinaryRows(reader, picture, kind, maxValue);
    } else {
        ReadPlainRows(reader, picture, kind, maxValue);
    }
    return picture;
}

} // namespace Formats
