// Stage 1 of the pass: the luminance of a row of the picture, read in the
// layout it is held in.
#include "Definition.h"
#include "Rows.h"
#include "ShortCopy.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "LuminanceRows.cpp"
// clang-format off
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include "RowCells-inl.h"
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The sum is divided by a shift.
constexpr int LuminanceShift = std::countr_zero(static_cast<unsigned>(LuminanceDivisor));
static_assert(std::int32_t{1} << LuminanceShift == LuminanceDivisor);

// The weighted sums of bytes fit the 16-bit lanes of rows of bytes (CellLane).
static_assert(255 * LuminanceDivisor <= UINT16_MAX);

// Pixels of Bytes bytes holding red first (RGB order) or blue first (the
// picture's own BGR); a fourth byte is loaded and left unused.
template <int Bytes, bool RedFirst, typename Cell>
void ColourLuminance(const std::uint8_t* HWY_RESTRICT pixels, int width, Cell* HWY_RESTRICT gray,
                     Cell* HWY_RESTRICT edge) {
    static_assert(Bytes == 3 || Bytes == 4);
    using Lane = CellLane<Cell>;
    const hn::ScalableTag<Lane> d;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const auto blueWeight = hn::Set(d, static_cast<Lane>(BlueWeight));
    const auto greenWeight = hn::Set(d, static_cast<Lane>(GreenWeight));
    const auto redWeight = hn::Set(d, static_cast<Lane>(RedWeight));
    constexpr int blueAt = RedFirst ? 2 : 0;
    constexpr int redAt = RedFirst ? 0 : 2;
    const auto luminanceAt = [&](int x) {
        hn::Vec<decltype(d8)> first, green, third, fourth;
        if constexpr (Bytes == 3)
            hn::LoadInterleaved3(d8, pixels + 3 * x, first, green, third);
        else
            hn::LoadInterleaved4(d8, pixels + 4 * x, first, green, third, fourth);
        const auto blue = RedFirst ? third : first;
        const auto red = RedFirst ? first : third;
        const auto sum = hn::Add(hn::Add(hn::Mul(hn::PromoteTo(d, blue), blueWeight),
                                         hn::Mul(hn::PromoteTo(d, green), greenWeight)),
                                 hn::Mul(hn::PromoteTo(d, red), redWeight));
        const auto lum = hn::ShiftRight<LuminanceShift>(sum);
        StoreCells(lum, d, gray + x);
        if (edge != nullptr)
            StoreCells(lum, d, edge + x);
    };
    // An interleaved load reads the bytes of its pixels and no more, on every
    // instruction set, so the vectors go to the end of the row.
    int x = 0;
    for (; x + n <= width; x += n)
        luminanceAt(x);
    // One more vector that ends with the row, over pixels already done, which
    // it gives the same values: the pixels are none of the outputs.
    if (x < width && n <= width) {
        luminanceAt(width - n);
        x = width;
    }
    for (; x < width; ++x) {
        const std::uint8_t* pixel = pixels + Bytes * x;
        const auto lum =
            static_cast<Cell>(Definition::Luminance(pixel[blueAt], pixel[1], pixel[redAt]));
        gray[x] = lum;
        if (edge != nullptr)
            edge[x] = lum;
    }
}

// A grey value v is the colour (v, v, v), whose weighted sum is v times the
// divisor: its luminance is v itself.
static_assert(BlueWeight + GreenWeight + RedWeight == LuminanceDivisor);

template <typename Cell>
void GreyLuminance(const std::uint8_t* HWY_RESTRICT grey, int width, Cell* HWY_RESTRICT gray,
                   Cell* HWY_RESTRICT edge) {
    const hn::ScalableTag<CellLane<Cell>> d;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= width; x += n) {
        const auto lum = hn::PromoteTo(d, hn::LoadU(d8, grey + x));
        StoreCells(lum, d, gray + x);
        if (edge != nullptr)
            StoreCells(lum, d, edge + x);
    }
    for (; x < width; ++x) {
        gray[x] = grey[x];
        if (edge != nullptr)
            edge[x] = grey[x];
    }
}

template <typename Cell>
void PixelLuminance(const std::uint8_t* HWY_RESTRICT pixels, TChannels channels, int width,
                    Cell* HWY_RESTRICT gray, Cell* HWY_RESTRICT edge) {
    switch (channels) {
    case TChannels::Bgr:
        return ColourLuminance<3, false>(pixels, width, gray, edge);
    case TChannels::Rgb:
        return ColourLuminance<3, true>(pixels, width, gray, edge);
    case TChannels::Bgrx:
        return ColourLuminance<4, false>(pixels, width, gray, edge);
    case TChannels::Rgbx:
        return ColourLuminance<4, true>(pixels, width, gray, edge);
    case TChannels::Grey:
        return GreyLuminance(pixels, width, gray, edge);
    }
}

void PixelLuminanceImpl(const std::uint8_t* HWY_RESTRICT pixels, TChannels channels, int width,
                        std::int32_t* HWY_RESTRICT gray, std::int32_t* HWY_RESTRICT edge) {
    PixelLuminance(pixels, channels, width, gray, edge);
}

void PixelLuminanceBytesImpl(const std::uint8_t* HWY_RESTRICT pixels, TChannels channels, int width,
                             std::uint8_t* HWY_RESTRICT gray) {
    PixelLuminance<std::uint8_t>(pixels, channels, width, gray, nullptr);
}

// Copies count rows of rowBytes bytes, stride apart from row on, end to end
// into gathered, each row as WithShortRow chose for it.
template <int Bytes, int Columns, std::size_t Block>
void GatherRows(const std::uint8_t* row, std::ptrdiff_t stride, int count, int rowBytes,
                std::uint8_t* HWY_RESTRICT gathered) {
    const auto bytes = static_cast<std::size_t>(Columns > 0 ? Bytes * Columns : rowBytes);
    for (int i = 0; i < count; ++i, row += stride, gathered += bytes)
        CopyRow<static_cast<std::size_t>(Bytes * Columns), Block>(gathered, row, bytes);
}

// Rows of fewer than GatheredWidth pixels are gathered end to end, a few
// kilobytes and at least eight rows at a time, and their luminance is taken as
// of one long row: by itself such a row is mostly, or wholly, left to the
// scalar tail. Longer rows are mostly whole vectors, and gathering them costs
// more than it saves (65 to 170 pixels: 2 to 5 per cent of the pass).
template <int Bytes, bool RedFirst>
void ColourRows(const TSourceRows& source, int first, int rows, int width,
                std::uint8_t* HWY_RESTRICT out) {
    constexpr int GatheredBytes = 4096;
    constexpr int GatheredWidth = 64;
    static_assert(8 * Bytes * GatheredWidth <= GatheredBytes);
    const int rowBytes = Bytes * width;
    if (width >= GatheredWidth) {
        for (int y = first; y < first + rows; ++y, out += width)
            ColourLuminance<Bytes, RedFirst, std::uint8_t>(source.Row(y), width, out, nullptr);
        return;
    }
    alignas(64) std::uint8_t gathered[GatheredBytes];
    const int rowsAtOnce = GatheredBytes / rowBytes;
    for (int y = first; y < first + rows;) {
        const int count = std::min(rowsAtOnce, first + rows - y);
        WithShortRow(width, static_cast<std::size_t>(rowBytes),
                     [&]<int Columns, std::size_t Block>() {
                         GatherRows<Bytes, Columns, Block>(source.Row(y), source.Stride, count,
                                                           rowBytes, gathered);
                     });
        ColourLuminance<Bytes, RedFirst, std::uint8_t>(gathered, count * width, out, nullptr);
        y += count;
        out += count * width;
    }
}

void LuminanceRowsImpl(const TSourceRows& source, int first, int rows, int width,
                       std::uint8_t* HWY_RESTRICT out) {
    switch (source.Channels) {
    case TChannels::Bgr:
        return ColourRows<3, false>(source, first, rows, width, out);
    case TChannels::Rgb:
        return ColourRows<3, true>(source, first, rows, width, out);
    case TChannels::Bgrx:
        return ColourRows<4, false>(source, first, rows, width, out);
    case TChannels::Rgbx:
        return ColourRows<4, true>(source, first, rows, width, out);
    case TChannels::Grey:
        break;
    }
    // The luminance of a grey byte is the byte.
    for (int y = first; y < first + rows; ++y, out += width)
        CopyShort(out, source.Row(y), static_cast<std::size_t>(width));
}

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Edge::Rows {

HWY_EXPORT(PixelLuminanceImpl);
HWY_EXPORT(PixelLuminanceBytesImpl);
HWY_EXPORT(LuminanceRowsImpl);

void Luminance(const std::uint8_t* bgr, int width, std::int32_t* gray, std::int32_t* edge) {
    Luminance(bgr, TChannels::Bgr, width, gray, edge);
}

void Luminance(const std::uint8_t* pixels, TChannels channels, int width, std::int32_t* gray,
               std::int32_t* edge) {
    HWY_DYNAMIC_DISPATCH(PixelLuminanceImpl)(pixels, channels, width, gray, edge);
}

void Luminance(const std::uint8_t* pixels, TChannels channels, int width, std::uint8_t* gray) {
    HWY_DYNAMIC_DISPATCH(PixelLuminanceBytesImpl)(pixels, channels, width, gray);
}

void Luminance(const TSourceRows& source, int first, int rows, int width, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(LuminanceRowsImpl)(source, first, rows, width, out);
}

} // namespace Edge::Rows
#endif
