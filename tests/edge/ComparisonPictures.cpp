#include "ComparisonPictures.h"

#include "TestPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace {

// Clamps before narrowing, so 300 becomes 255 instead of wrapping to 44.
TPixel Grey(int v) {
    const auto g = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    return {g, g, g};
}

// Black and white stripes whose widths cycle through 2 to 8 pixels.
int Stripe(int t) {
    // Walks the stripes until one contains t: 0 and 1 are black, 2 to 4 white, 5 to 8 black. A
    // round has seven widths, an odd number, so each width changes colour in the next round. A
    // negative t would land in the first stripe.
    int start = 0;
    for (int stripe = 0;; ++stripe) {
        const int width = 2 + stripe % 7;
        if (t < start + width)
            return stripe % 2 == 0 ? 0 : 255;
        start += width;
    }
}

// Rising and falling by 12 a pixel: every pixel strong, one code throughout.
int Ramp(int t) {
    // Phase 20 gives 240, the peak at 21 gives 252 and 22 gives 240 again, so the values need no
    // clamping, which would flatten the peak.
    const int phase = t % 42;
    return phase < 21 ? 12 * phase : 12 * (42 - phase);
}

// Soft gradients, a few hard-edged discs and a little noise.
TBitmap Photo(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    struct TDisc {
        double X, Y, R;
        int Grey;
    };
    std::vector<TDisc> discs;
    for (int k = 0; k < 6; ++k)
        discs.push_back({static_cast<double>(random() % 100) / 100 * width,
                         static_cast<double>(random() % 100) / 100 * height,
                         2 + static_cast<double>(random() % 100) / 100 * (width + height) / 4,
                         static_cast<int>(random() % 256)});
    return MakePicture(width, height, [&](int row, int col) {
        int value = 60 + (120 * col) / std::max(width, 1) +
                    static_cast<int>(30 * std::sin(row * 0.2) * std::cos(col * 0.15));
        // The last disc that contains the pixel sets its value, so later discs cover earlier ones.
        for (const TDisc& disc : discs) {
            if (std::hypot(col - disc.X, row - disc.Y) < disc.R)
                value = disc.Grey;
        }
        // The noise runs from -4 to 4 and is added after the discs, so they are not flat either.
        value += static_cast<int>(random() % 9) - 4;
        const auto g = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        // The middle channel is 20 brighter, which makes the three channels differ, unlike in the
        // pictures made with Grey.
        return TPixel{g, static_cast<std::uint8_t>(std::clamp(value + 20, 0, 255)), g};
    });
}

} // namespace

const std::vector<std::string>& ComparisonPictureKinds() {
    static const std::vector<std::string> kinds{
        "noise",       "dark-noise",   "photo",   "stripes-v", "stripes-h",
        "stripes-d45", "stripes-d135", "ramps-v", "ramps-h",   "ramps-d",
        "checker",     "white-frame",  "white",   "band"};
    return kinds;
}

TBitmap MakeComparisonPicture(const std::string& kind, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    if (kind == "noise")
        return MakePicture(width, height, [&](int, int) {
            return TPixel{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                          static_cast<std::uint8_t>(random())};
        });
    if (kind == "dark-noise") // with pure white pixels sprinkled in
        return MakePicture(width, height, [&](int, int) {
            return random() % 5 == 0 ? White : Grey(static_cast<int>(random() % 120));
        });
    if (kind == "photo")
        return Photo(width, height, seed);
    if (kind == "stripes-v")
        return MakePicture(width, height, [](int, int col) { return Grey(Stripe(col)); });
    if (kind == "stripes-h")
        return MakePicture(width, height, [](int row, int) { return Grey(Stripe(row)); });
    if (kind == "stripes-d45")
        return MakePicture(width, height,
                           [=](int row, int col) { return Grey(Stripe(col - row + height)); });
    if (kind == "stripes-d135")
        return MakePicture(width, height, [](int row, int col) { return Grey(Stripe(col + row)); });
    if (kind == "ramps-v")
        return MakePicture(width, height, [](int, int col) { return Grey(Ramp(col)); });
    if (kind == "ramps-h")
        return MakePicture(width, height, [](int row, int) { return Grey(Ramp(row)); });
    if (kind == "ramps-d")
        return MakePicture(width, height, [](int row, int col) { return Grey(Ramp(col + row)); });
    if (kind == "checker")
        return MakePicture(width, height, [](int row, int col) {
            return (row / 3 + col / 3) % 2 != 0 ? White : Black;
        });
    if (kind == "white-frame")
        return MakePicture(width, height, [=](int row, int col) {
            const bool frame = row < 3 || col < 3 || row >= height - 3 || col >= width - 3;
            return frame ? White : Grey(40);
        });
    if (kind == "white")
        return MakePicture(width, height, [](int, int) { return White; });
    if (kind == "band") // a sawtooth down the rows: code 0 unbroken down every column
        return MakePicture(width, height, [](int row, int) { return Grey((12 * row) % 256); });
    // Rising by 25 a pixel for nine pixels and falling at once, down the rows
    // or along a diagonal: no pixel's gradient is near 0, so the runs of
    // codes 0, 45 and 135 go on unbroken through the whole picture, longer
    // than a run gathers, their magnitudes changing along them.
    if (kind == "sawtooth-v")
        return MakePicture(width, height, [](int row, int) { return Grey(25 * (row % 9)); });
    if (kind == "sawtooth-d45")
        return MakePicture(width, height,
                           [=](int row, int col) { return Grey(25 * ((row - col + width) % 9)); });
    if (kind == "sawtooth-d135")
        return MakePicture(width, height,
                           [](int row, int col) { return Grey(25 * ((row + col) % 9)); });
    throw std::invalid_argument("unknown picture kind " + kind);
}
