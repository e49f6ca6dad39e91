/*
 * Every maker hands PaintPicture a function from pixel position to colour and returns the bitmap
 * it fills. The stripe makers first lay out one line of grey levels and then index it by column,
 * row or diagonal; the others compute the colour directly from the position. No state is kept
 * between calls, so a given size yields the same picture at every run.
 */
#include "AdversarialPictures.h"

#include "PictureCanvas.h"

#include <cstdlib>
#include <vector>

namespace {

// Black and white stripes whose widths cycle through 2 to 8 pixels, as a
// lookup from a coordinate to its grey level.
std::vector<std::uint8_t> StripeProfile(int length) {
    std::vector<std::uint8_t> profile;
    profile.reserve(static_cast<std::size_t>(length));
    bool white = false;
    for (int stripe = 0; static_cast<int>(profile.size()) < length; ++stripe) {
        // Widths run 2, 3, ... 8 and start again, 35 pixels to a cycle. Seven stripes are an odd
        // number, so the colours are swapped in the next cycle.
        const int stripeWidth = 2 + stripe % 7;
        // The second length test cuts the last stripe short, so the profile has exactly length
        // entries.
        for (int k = 0; k < stripeWidth && static_cast<int>(profile.size()) < length; ++k) {
            profile.push_back(white ? 255 : 0);
        }
        white = !white;
    }
    return profile;
}

// A triangle wave rising and falling by 12 levels a pixel: Sobel gives every
// pixel a magnitude near 96, well above the upper threshold.
std::uint8_t Ramp(int t) {
    // Phase 20 gives 240, 21 the peak of 252 and 22 again 240, so the value fits a byte.
    const int phase = t % 42;
    return static_cast<std::uint8_t>(phase < 21 ? 12 * phase : 12 * (42 - phase));
}

} // namespace

TBitmap MakeVerticalStripes(int width, int height) {
    const auto profile = StripeProfile(width);
    return PaintPicture(width, height, [&](int x, int) { return Grey(profile[x]); });
}

TBitmap MakeHorizontalStripes(int width, int height) {
    const auto profile = StripeProfile(height);
    return PaintPicture(width, height, [&](int, int y) { return Grey(profile[y]); });
}

TBitmap MakeFallingStripes(int width, int height) {
    // x - y + height - 1 runs from 0 at the lower left to width + height - 2 at the upper right,
    // hence a profile this long.
    const auto profile = StripeProfile(width + height);
    return PaintPicture(width, height,
                        [&](int x, int y) { return Grey(profile[x - y + height - 1]); });
}

TBitmap MakeRisingStripes(int width, int height) {
    const auto profile = StripeProfile(width + height);
    return PaintPicture(width, height, [&](int x, int y) { return Grey(profile[x + y]); });
}

TBitmap MakeColumnRamps(int width, int height) {
    return PaintPicture(width, height, [](int x, int) { return Grey(Ramp(x)); });
}

TBitmap MakeDiagonalRamps(int width, int height) {
    return PaintPicture(width, height, [](int x, int y) { return Grey(Ramp(x + y)); });
}

TBitmap MakeCheckerboard(int width, int height) {
    return PaintPicture(width, height,
                        [](int x, int y) { return Grey(((x / 4 + y / 4) % 2) != 0 ? 255 : 0); });
}

TBitmap MakeNoise(int width, int height) {
    return PaintPicture(width, height, [](int x, int y) {
        const std::uint64_t h =
            PixelHash(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), 5);
        return TColor{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
                      static_cast<std::uint8_t>(h >> 16)};
    });
}

TBitmap MakeWhiteFrame(int width, int height) {
    constexpr int frame = 16;
    return PaintPicture(width, height, [=](int x, int y) {
        // At 32 pixels or fewer in either direction the borders meet and the picture is all white.
        const bool inFrame = x < frame || y < frame || x >= width - frame || y >= height - frame;
        return Grey(inFrame ? 255 : 0);
    });
}

TBitmap MakeHugeBand(int width, int height) {
    return PaintPicture(width, height, [=](int, int y) {
        // For 4000 rows the band is rows 1000 to 2999. Inside it the level climbs by 12 a row and
        // wraps, as from 252 at row 21 of a cycle to 8.
        const bool inBand = y >= height / 4 && y < height - height / 4;
        return Grey(inBand ? static_cast<std::uint8_t>((12 * y) % 256) : 128);
    });
}
