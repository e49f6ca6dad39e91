/*
 * Gives an image its zeroed, tightly packed pixels, checking the size first because a negative
 * width would become a huge std::size_t.
 */
#include "Arguments.h"

#include <cannyedge/Image.h>
#include <cstddef>

namespace cannyedge {

Image::Image(int width, int height, ChannelOrder order)
    : WidthValue(width), HeightValue(height), OrderValue(order) {
    Api::CheckSize(width, height, order);
    Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                  static_cast<std::size_t>(BytesPerPixel(order)));
}

} // namespace cannyedge
