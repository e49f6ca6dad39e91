// Loads and stores of the cells the row loops work on, lane by lane as 32-bit
// integers: 32-bit cells as they are, the pass's byte cells (every luminance
// and smoothed value lies in 0 to 255) widened on the way in and narrowed on
// the way out. Included by each *Rows.cpp once per instruction set.
#if defined(EDGE_ROW_CELLS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef EDGE_ROW_CELLS_INL_H_
#undef EDGE_ROW_CELLS_INL_H_
#else
#define EDGE_ROW_CELLS_INL_H_
#endif

#include <cstdint>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {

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

// values must lie in 0 to 255.
template <class D>
HWY_INLINE void StoreCells(hwy::HWY_NAMESPACE::Vec<D> values, D /*d*/,
                           std::uint8_t* HWY_RESTRICT cells) {
    const hwy::HWY_NAMESPACE::Rebind<std::uint8_t, D> d8;
    hwy::HWY_NAMESPACE::StoreU(hwy::HWY_NAMESPACE::DemoteTo(d8, values), d8, cells);
}

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
