/*
 * Copies pictures pixel by pixel between a caller's view and a 24-bit TBitmap, reordering channels
 * by their byte positions. Each direction sizes its result first, then fetches the address of
 * every row anew, because rows may be padded and picture rows lie bottom first in memory.
 */
#include "PixelCopy.h"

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

cannyedge::Image ToRgbImage(const TBitmap& picture) {
    cannyedge::Image image(picture.Width(), picture.Height(), ChannelOrder::RGB);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* bgr = picture.ScanLine(y);
        std::uint8_t* rgb = image.Row(y);
        for (int x = 0; x < picture.Width(); ++x, bgr += 3, rgb += 3) {
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    }
    return image;
}

} // namespace Api
