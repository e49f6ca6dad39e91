// Small files that declare large pictures or costly decoding, put together
// byte by byte: the decompression bombs the readers must keep within their
// bounds. The bound tests read them in a child process; fuzz/run writes them
// as seeds (fuzz/WritePictureSeeds.cpp).
#pragma once

#include "TiffBytes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace FormatTests {

using TBytes = std::vector<std::uint8_t>;

inline void Append(TBytes& bytes, const TBytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

inline void AppendText(TBytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

inline void AppendBig(TBytes& bytes, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

inline void AppendLittle(TBytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// ---- PNG

inline std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            }
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// A chunk of type with data of size bytes, each byte fill (data, when given,
// first); its CRC is right.
inline TBytes PngChunk(const char* type, const TBytes& data, std::size_t size = 0,
                       std::uint8_t fill = 0) {
    TBytes chunk;
    AppendBig(chunk, static_cast<std::uint32_t>(std::max(size, data.size())), 4);
    AppendText(chunk, type);
    Append(chunk, data);
    if (size > data.size()) {
        chunk.insert(chunk.end(), size - data.size(), fill);
    }
    AppendBig(chunk, Crc32(chunk.data() + 4, chunk.size() - 4), 4);
    return chunk;
}

struct TPngHeader {
    std::uint32_t Width = 1;
    std::uint32_t Height = 1;
    std::uint8_t BitDepth = 8;
    std::uint8_t ColourType = 2;
    std::uint8_t Interlace = 0;
};

// The zlib stream of raw in stored blocks, which any decoder takes.
inline TBytes Stored(const TBytes& raw) {
    TBytes stream = {0x78, 0x01};
    std::uint32_t adlerA = 1;
    std::uint32_t adlerB = 0;
    std::size_t at = 0;
    do {
        const std::size_t part = std::min<std::size_t>(raw.size() - at, 65535);
        stream.push_back(at + part == raw.size() ? 1 : 0);
        AppendLittle(stream, static_cast<std::uint32_t>(part), 2);
        AppendLittle(stream, static_cast<std::uint32_t>(~part & 0xFFFF), 2);
        stream.insert(stream.end(), raw.begin() + std::ptrdiff_t(at),
                      raw.begin() + std::ptrdiff_t(at + part));
        for (std::size_t i = at; i < at + part; ++i) {
            adlerA = (adlerA + raw[i]) % 65521;
            adlerB = (adlerB + adlerA) % 65521;
        }
        at += part;
    } while (at < raw.size());
    AppendBig(stream, adlerB << 16 | adlerA, 4);
    return stream;
}

// The same of size zero bytes: whole rows of filter type 0 and black pixels.
inline TBytes StoredZeros(std::size_t size) {
    return Stored(TBytes(size, 0));
}

// The bytes of the picture data before compression: every row of every
// interlacing pass with its filter byte.
inline std::size_t PngRawSize(const TPngHeader& header) {
    const std::size_t channels[] = {1, 0, 3, 1, 2, 0, 4};
    const std::size_t bits = channels[header.ColourType] * header.BitDepth;
    const auto rowBytes = [bits](std::size_t width) { return 1 + (width * bits + 7) / 8; };
    if (header.Interlace == 0) {
        return header.Height * rowBytes(header.Width);
    }
    const std::size_t xStart[] = {0, 4, 0, 2, 0, 1, 0}, xStep[] = {8, 8, 4, 4, 2, 2, 1};
    const std::size_t yStart[] = {0, 0, 4, 0, 2, 0, 1}, yStep[] = {8, 8, 8, 4, 4, 2, 2};
    std::size_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const std::size_t width = (header.Width + xStep[pass] - 1 - xStart[pass]) / xStep[pass];
        const std::size_t height = (header.Height + yStep[pass] - 1 - yStart[pass]) / yStep[pass];
        if (header.Width > xStart[pass] && header.Height > yStart[pass]) {
            total += height * rowBytes(width);
        }
    }
    return total;
}

// A PNG of header with the given chunks between IHDR and IDAT, and idat as
// its one IDAT chunk.
inline TBytes PngFile(const TPngHeader& header, const TBytes& idat,
                      const std::vector<TBytes>& chunks = {}) {
    TBytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes fields;
    AppendBig(fields, header.Width, 4);
    AppendBig(fields, header.Height, 4);
    fields.insert(fields.end(), {header.BitDepth, header.ColourType, 0, 0, header.Interlace});
    Append(file, PngChunk("IHDR", fields));
    for (const TBytes& chunk : chunks) {
        Append(file, chunk);
    }
    Append(file, PngChunk("IDAT", idat));
    Append(file, PngChunk("IEND", {}));
    return file;
}

// ---- JPEG

// Entropy-coded bits, written high bit first, with a zero byte stuffed after
// every 0xFF and the last byte padded with ones.
class TJpegBits {
public:
    void Put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            Byte = static_cast<std::uint8_t>(Byte << 1 | ((bits >> i) & 1));
            if (++Filled == 8) {
                Flush();
            }
        }
    }
    TBytes Finish() {
        while (Filled != 0) {
            Put(1, 1);
        }
        return std::move(Bytes);
    }

private:
    void Flush() {
        Bytes.push_back(Byte);
        if (Byte == 0xFF) {
            Bytes.push_back(0);
        }
        Byte = 0;
        Filled = 0;
    }
    TBytes Bytes;
    std::uint8_t Byte = 0;
    int Filled = 0;
};

inline void JpegSegment(TBytes& file, std::uint8_t marker, const TBytes& payload) {
    file.push_back(0xFF);
    file.push_back(marker);
    AppendBig(file, static_cast<std::uint32_t>(payload.size() + 2), 2);
    Append(file, payload);
}

// A progressive JPEG of width x height, components of full size each, that
// is black: one DC scan of all components, then one AC scan (coefficients 1
// to 63, every block empty) for each entry of acScans, which names the
// component. dcBytes, when not 0, cuts the DC scan's data to that many bytes
// and ends the file there.
inline TBytes ProgressiveJpeg(int width, int height, int components,
                              const std::vector<int>& acScans, std::size_t dcBytes = 0) {
    TBytes file = {0xFF, 0xD8};
    TBytes quant = {0x00};
    quant.insert(quant.end(), 64, 1);
    JpegSegment(file, 0xDB, quant);
    TBytes frame = {8};
    AppendBig(frame, static_cast<std::uint32_t>(height), 2);
    AppendBig(frame, static_cast<std::uint32_t>(width), 2);
    frame.push_back(static_cast<std::uint8_t>(components));
    for (int c = 0; c < components; ++c) {
        frame.insert(frame.end(), {static_cast<std::uint8_t>(c + 1), 0x11, 0});
    }
    JpegSegment(file, 0xC2, frame);
    // DC table 0: the one symbol 0 (no difference), coded as a single bit.
    TBytes dcTable = {0x00, 1};
    dcTable.insert(dcTable.end(), 15, 0);
    dcTable.push_back(0);
    JpegSegment(file, 0xC4, dcTable);
    // AC table 0: the end-of-band runs EOB0 to EOB14, four bits each.
    TBytes acTable = {0x10, 0, 0, 0, 15};
    acTable.insert(acTable.end(), 12, 0);
    for (std::uint8_t r = 0; r < 15; ++r) {
        acTable.push_back(static_cast<std::uint8_t>(r << 4));
    }
    JpegSegment(file, 0xC4, acTable);

    const std::size_t blocks = std::size_t((width + 7) / 8) * std::size_t((height + 7) / 8);
    TBytes dcScan = {static_cast<std::uint8_t>(components)};
    for (int c = 0; c < components; ++c) {
        dcScan.insert(dcScan.end(), {static_cast<std::uint8_t>(c + 1), 0x00});
    }
    dcScan.insert(dcScan.end(), {0, 0, 0});
    JpegSegment(file, 0xDA, dcScan);
    const std::size_t dcData = (blocks * std::size_t(components) + 7) / 8;
    if (dcBytes != 0) {
        file.insert(file.end(), std::min(dcBytes, dcData), 0);
        return file;
    }
    file.insert(file.end(), dcData, 0);
    for (const int component : acScans) {
        JpegSegment(file, 0xDA, {1, static_cast<std::uint8_t>(component + 1), 0x00, 1, 63, 0});
        TJpegBits bits;
        for (std::size_t left = blocks; left > 0;) {
            int r = 0;
            while (r < 14 && (std::size_t{2} << r) <= left) {
                ++r;
            }
            const std::size_t run = std::min(left, (std::size_t{2} << r) - 1);
            bits.Put(static_cast<std::uint32_t>(r), 4);
            bits.Put(static_cast<std::uint32_t>(run - (std::size_t{1} << r)), r);
            left -= run;
        }
        Append(file, bits.Finish());
    }
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

// ---- WebP

// Bits of a lossless bitstream, low bit first.
class TWebPBits {
public:
    void Put(std::uint32_t bits, int count) {
        for (int i = 0; i < count; ++i) {
            if (Filled == 0) {
                Bytes.push_back(0);
            }
            Bytes.back() = static_cast<std::uint8_t>(Bytes.back() | ((bits >> i) & 1) << Filled);
            Filled = (Filled + 1) % 8;
        }
    }
    TBytes Bytes;

private:
    int Filled = 0;
};

// A RIFF file of one chunk.
inline TBytes RiffFile(const char* fourcc, const TBytes& payload, std::uint32_t riffSize = 0) {
    TBytes file;
    AppendText(file, "RIFF");
    const std::size_t padded = payload.size() + payload.size() % 2;
    AppendLittle(file, riffSize != 0 ? riffSize : static_cast<std::uint32_t>(4 + 8 + padded), 4);
    AppendText(file, "WEBP");
    AppendText(file, fourcc);
    AppendLittle(file, static_cast<std::uint32_t>(payload.size()), 4);
    Append(file, payload);
    if (payload.size() % 2 != 0) {
        file.push_back(0);
    }
    return file;
}

// A lossless WebP of width x height opaque black pixels: every prefix code
// holds one symbol, so the pixels take no bits at all.
inline TBytes LosslessWebP(std::uint32_t width, std::uint32_t height, std::uint32_t riffSize = 0) {
    TWebPBits bits;
    bits.Put(0x2F, 8);
    bits.Put(width - 1, 14);
    bits.Put(height - 1, 14);
    bits.Put(0, 1); // no alpha used
    bits.Put(0, 3); // version
    bits.Put(0, 1); // no transform
    bits.Put(0, 1); // no colour cache
    bits.Put(0, 1); // one group of prefix codes
    // Green, red, blue, alpha, distance: a simple code of one 8-bit symbol.
    for (std::uint32_t symbol : {0u, 0u, 0u, 255u, 0u}) {
        bits.Put(1, 1);
        bits.Put(0, 1);
        bits.Put(1, 1);
        bits.Put(symbol, 8);
    }
    return RiffFile("VP8L", bits.Bytes, riffSize);
}

// ---- TIFF

// A TIFF of one strip or one tile of width x height (both at most 65535),
// samples of bits each, Deflate-compressed, whose one data byte is no
// Deflate stream.
inline TBytes TiffWithSamples(std::uint16_t width, std::uint16_t height, std::uint16_t samples,
                              std::uint16_t bits, std::uint16_t photometric, bool tiled) {
    const std::uint16_t data = static_cast<std::uint16_t>(TiffDataOffset(tiled ? 11 : 10));
    std::vector<TTiffField> fields = {
        {256, {width}}, {257, {height}}, {258, {bits}}, {259, {8}}, {262, {photometric}}};
    if (tiled) {
        fields.insert(fields.end(), {{277, {samples}},
                                     {284, {1}},
                                     {322, {width}},
                                     {323, {height}},
                                     {324, {data}},
                                     {325, {1}}});
    } else {
        fields.insert(fields.end(),
                      {{273, {data}}, {277, {samples}}, {278, {height}}, {279, {1}}, {284, {1}}});
    }
    return TiffBytes(fields, {0x55});
}

} // namespace FormatTests
