// Loads and stores of the cells the row loops work on, lane by lane as
// integers: 32-bit cells as they are, the pass's byte cells (every luminance
// and smoothed value lies in 0 to 255) widened to the lanes on the way in and
// narrowed on the way out. Included by each *Rows.cpp once per instruction set.
#if defined(EDGE_ROW_CELLS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef EDGE_ROW_CELLS_INL_H_
#undef EDGE_ROW_CELLS_INL_H_
#else
#define EDGE_ROW_CELLS_INL_H_
#endif

#include <cstdint>
#include <hwy/highway.h>
#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {

// The lanes a loop works its cells in: 32-bit cells in 32-bit lanes, byte
// cells in 16-bit ones, twice as many a vector, for the loops whose sums over
// bytes fit 16 bits (each checks that its own do).
template <typename Cell>
using CellLane = std::conditional_t<sizeof(Cell) == 1, std::uint16_t, std::int32_t>;

template <class D>
HWY_INLINE hwy::HWY_NAMESPACE::Vec<D> LoadCells(D d, const std::int32_t* HWY_RESTRICT cells) {
    return hwy::HWY_NAMESPACE::LoadU(d, cells);
}

template <class D>
HWY_INLINE hwy::HWY_NAMESPACE::Vec<D> LoadCells(D d, const std::uint8_t* HWY_RESTRICT cells) {
    const hwy::HWY_NAMESPACE::Rebind<std::uint8_t, D> d8;
    return hwy::HWY_NAMESPACE::PromoteTo(d, hwy::HWY_NAMESPACE::LoadU(d8, cells));
}

template <class D>
HWY_INLINE void StoreCells(hwy::HWY_NAMESPACE::Vec<D> values, D d,
                           std::int32_t* HWY_RESTRICT cells) {
    hwy::HWY_NAMESPACE::StoreU(values, d, cells);
}

// values must lie in 0 to 255; they are narrowed as signed lanes, which every
// instruction set narrows to bytes.
template <class D>
HWY_INLINE void StoreCells(hwy::HWY_NAMESPACE::Vec<D> values, D /*d*/,
                           std::uint8_t* HWY_RESTRICT cells) {
    const hwy::HWY_NAMESPACE::Rebind<std::uint8_t, D> d8;
    const hwy::HWY_NAMESPACE::RebindToSigned<D> di;
    hwy::HWY_NAMESPACE::StoreU(
        hwy::HWY_NAMESPACE::DemoteTo(d8, hwy::HWY_NAMESPACE::BitCast(di, values)), d8, cells);
}

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
