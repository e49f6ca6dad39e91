// The EXIF orientation tag is found in well-formed blocks of either byte
// order and ignored, never read past, in malformed ones.

#include "Orientation.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// A TIFF header and a first directory of one SHORT entry, in either order.
TBytes Block(bool little, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
             std::uint16_t value) {
    // Appends two bytes in the chosen order: 0x0112 goes in as 12 01 when little, as 01 12 when
    // big.
    const auto put16 = [&](TBytes& bytes, std::uint16_t v) {
        if (little) {
            bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
        } else {
            bytes.insert(bytes.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        }
    };
    TBytes bytes = little ? TBytes{'I', 'I'} : TBytes{'M', 'M'};
    put16(bytes, 42);
    // The 32-bit directory offset 8 is written as two halves, low half first when little (08 00 00
    // 00), high half first when big (00 00 00 08).
    put16(bytes, little ? 8 : 0);
    put16(bytes, little ? 0 : 8);
    put16(bytes, 1);
    put16(bytes, tag);
    put16(bytes, type);
    put16(bytes, little ? std::uint16_t(count) : std::uint16_t(count >> 16));
    put16(bytes, little ? std::uint16_t(count >> 16) : std::uint16_t(count));
    // A SHORT takes the first two bytes of the four-byte value field in both orders; zeros fill
    // the rest.
    put16(bytes, value);
    put16(bytes, 0);
    return bytes;
}

TEST(ExifOrientation, ReadsTheTagInEitherByteOrder) {
    for (const bool little : {true, false}) {
        for (std::uint16_t value = 1; value <= 8; ++value) {
            // Value 1 is also the answer when no tag is found, so 2 to 8 are what prove the tag
            // was read.
            EXPECT_EQ(Formats::ExifOrientation(Block(little, 0x0112, 3, 1, value)), value);
        }
    }
}

TEST(ExifOrientation, IgnoresWhatIsNotAnOrientation) {
    struct TCase {
        const char* Name;
        TBytes Bytes;
    };
    TBytes truncated = Block(true, 0x0112, 3, 1, 6);
    // Of 22 bytes 16 stay: the entry starts at byte 10 and now ends inside its count.
    truncated.resize(truncated.size() - 6);
    TBytes farDirectory = Block(true, 0x0112, 3, 1, 6);
    // Bytes 4 to 7 hold the offset, which becomes 0xFF0000F0.
    farDirectory[4] = 0xF0;
    farDirectory[7] = 0xFF;
    TBytes manyEntries = Block(true, 0x0112, 3, 1, 6);
    // The directory now claims 65535 entries with bytes for just one.
    manyEntries[8] = 0xFF;
    manyEntries[9] = 0xFF;
    manyEntries[10] = 0x13; // the first entry is another tag
    const TCase cases[] = {
        {"empty", {}},
        {"other tag", Block(true, 0x0113, 3, 1, 6)},
        {"wrong type", Block(true, 0x0112, 4, 1, 6)},
        {"two values", Block(false, 0x0112, 3, 2, 6)},
        {"value 0", Block(true, 0x0112, 3, 1, 0)},
        {"value 9", Block(false, 0x0112, 3, 1, 9)},
        {"entry cut short", truncated},
        {"directory past the end", farDirectory},
        {"more entries than bytes", manyEntries},
        {"not TIFF", TBytes{'I', 'I', 43, 0, 8, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Formats::ExifOrientation(c.Bytes), 1) << c.Name;
    }
}

} // namespace
