#include "PixelCopy.h"

#include "PictureRows.h"

#include <algorithm>

namespace Api {
namespace {

using cannyedge::ChannelOrder;

// Where red, green and blue lie within one pixel of an order.
struct ChannelPlaces {
    int Red;
    int Green;
    int Blue;
};

ChannelPlaces PlacesOf(ChannelOrder order) {
    switch (order) {
    case ChannelOrder::Grey:
        return {0, 0, 0};
    case ChannelOrder::RGB:
    case ChannelOrder::RGBA:
    case ChannelOrder::RGBX:
        return {0, 1, 2};
    case ChannelOrder::BGR:
    case ChannelOrder::BGRA:
    case ChannelOrder::BGRX:
        break;
    }
    return {2, 1, 0};
}

} // namespace

TBitmap ToBitmap(const cannyedge::ImageView& view) {
    TBitmap picture;
    // SetSize keeps the current format, and a new TBitmap is pf24bit, so the three bytes per pixel
    // below fit.
    picture.SetSize(view.Width, view.Height);
    const int step = cannyedge::BytesPerPixel(view.Order);
    const ChannelPlaces places = PlacesOf(view.Order);
    for (int y = 0; y < view.Height; ++y) {
        const std::uint8_t* in = view.Data + y * view.Stride;
        std::uint8_t* bgr = picture.ScanLine(y);
        // The two pointers advance at their own pace: for RGBX, in moves through offsets 0, 4, 8
        // while bgr moves through 0, 3, 6.
        for (int x = 0; x < view.Width; ++x, in += step, bgr += 3) {
            bgr[0] = in[places.Blue];
            bgr[1] = in[places.Green];
            bgr[2] = in[places.Red];
        }
    }
    return picture;
}

cannyedge::Image ToRgbImage(Formats::TRowReader& rows) {
    const int width = rows.Width();
    cannyedge::Image image(width, rows.Height(), ChannelOrder::RGB);
    const bool grey = rows.Pixels() == Formats::TRowPixels::Grey;
    constexpr int Chunk = 64;
    for (int top = 0; top < image.Height(); top += Chunk) {
        const int count = std::min(Chunk, image.Height() - top);
        // Each row lands at the start of its own: BGR is turned in place,
        // grey spread from the row's end back, never over a value not yet
        // spread.
        rows.Read(image.Row(top), image.Stride(), count);
        for (int y = top; y < top + count; ++y) {
            std::uint8_t* row = image.Row(y);
            if (!grey) {
                Formats::SwapRedBlue(row, static_cast<std::size_t>(width));
                continue;
            }
            for (std::size_t x = static_cast<std::size_t>(width); x-- > 0;) {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = row[x];
            }
        }
    }
    return image;
}

} // namespace Api
