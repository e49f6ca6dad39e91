// Little-endian TIFFs put together byte by byte, for layouts that no writer
// makes: a missing strip, a strip byte count of 0 or one past the file's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FormatTests {

// A directory entry of SHORT values: at most two, so that they fit in the
// entry itself and the directory needs nothing outside it.
struct TTiffField {
    std::uint16_t Tag = 0;
    std::vector<std::uint16_t> Values;
};

// Where the bytes after a directory of fieldCount entries begin: the header
// (8 bytes), the entry count, the entries and the offset of the next
// directory (none).
constexpr std::size_t TiffDataOffset(std::size_t fieldCount) {
    return 8 + 2 + 12 * fieldCount + 4;
}

// A TIFF with one directory, of fields in ascending tag order, followed by
// data at TiffDataOffset(fields.size()).
inline std::vector<std::uint8_t> TiffBytes(const std::vector<TTiffField>& fields,
                                           const std::vector<std::uint8_t>& data = {}) {
    std::vector<std::uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&bytes](std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    put16(static_cast<std::uint16_t>(fields.size()));
    for (const TTiffField& field : fields) {
        put16(field.Tag);
        put16(3); // SHORT
        put16(static_cast<std::uint16_t>(field.Values.size()));
        put16(0);
        for (std::size_t i = 0; i < 2; ++i) {
            put16(i < field.Values.size() ? field.Values[i] : 0);
        }
    }
    bytes.insert(bytes.end(), 4, 0);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// A TIFF of width x height grey pixels in one one-byte strip.
inline std::vector<std::uint8_t> TiffOfSize(std::uint16_t width, std::uint16_t height) {
    return TiffBytes({{256, {width}},
                      {257, {height}},
                      {258, {8}},
                      {262, {1}},
                      {273, {0}},
                      {278, {height}},
                      {279, {1}}},
                     {0});
}

} // namespace FormatTests
