// The edge map as binary PBM (1 is black), PGM or PPM, a row at a time.

#include "FormatRows.h"
#include "PictureRows.h"

#include <string>
#include <vector>

namespace Formats {

namespace {

// Writes a picture to a stream as binary PNM: construction sends the header at once, and each
// Encode call then sends one packed row. Kind, the digit after the P, alone picks the layout of
// Row. Rows are not counted here, so the caller must pass exactly as many as the header promises.
class TPnmEncoder final : public TRowEncoder {
public:
    // Row is sized for one output row: 10 pixels take (10 + 7) / 8 = 2 bytes as bits, 10 as grey
    // and 30 as colour.
    TPnmEncoder(TStream& stream, int width, int height, int kind)
        : Stream(stream), Kind(kind), Width(static_cast<std::size_t>(width)),
          Row(kind == 4   ? (Width + 7) / 8
              : kind == 5 ? Width
                          : 3 * Width) {
        // Built by appending: GCC 12 warns falsely about "P" + std::string.
        std::string header("P");
        header.append(std::to_string(kind))
            .append("\n")
            .append(std::to_string(width))
            .append(" ")
            .append(std::to_string(height))
            .append("\n");
        // A bitmap's header ends at its size; the other kinds must state their maximum sample
        // before the pixels.
        if (kind != 4) {
            header += "255\n";
        }
        Stream.WriteBuffer(header.data(), header.size());
    }

    void Encode(const std::uint8_t* row, TRowPixels pixels) override {
        const bool grey = pixels == TRowPixels::Grey;
        if (Kind == 4) {
            if (grey) {
                BitRowOfGrey(row, Width, Row.data(), false);
            } else {
                BitRow(row, Width, Row.data(), false);
            }
        } else if (Kind == 5) {
            // Grey input already has the output's layout, so it goes out without passing through
            // Row.
            if (grey) {
                Stream.WriteBuffer(row, Width);
                return;
            }
            GreyRow(row, Width, Row.data());
        } else {
            for (std::size_t x = 0; x < Width; ++x) {
                const std::uint8_t* pixel = grey ? row + x : row + 3 * x;
                // Input is BGR and PPM wants RGB, so bytes 2 and 0 trade places; a grey byte is
                // repeated three times.
                Row[3 * x] = pixel[grey ? 0 : 2];
                Row[3 * x + 1] = pixel[grey ? 0 : 1];
                Row[3 * x + 2] = pixel[0];
            }
        }
        Stream.WriteBuffer(Row.data(), Row.size());
    }

private:
    TStream& Stream;
    int Kind;
    // Must stay declared before Row, whose initializer reads it.
    std::size_t Width;
    std::vector<std::uint8_t> Row;
};

} // namespace

std::unique_ptr<TRowEncoder> NewPnmEncoder(TStream& stream, int width, int height, int kind) {
    return std::make_unique<TPnmEncoder>(stream, width, height, kind);
}

} // namespace Formats
