// Stage 5 of the pass: the selections of 64 walks of thinning at a time.
#include "Definition.h"
#include "Rows.h"

#include <bit>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "SelectionRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The vector loop is TSelection::Offer, lane by lane: a magnitude beats the
// held maximum when it is greater than it as a float, and is then held cut to
// a whole number.
std::uint64_t OfferMagnitudesImpl(const float* HWY_RESTRICT magnitudes, std::uint64_t active,
                                  std::int32_t* HWY_RESTRICT held,
                                  std::int32_t* HWY_RESTRICT survivor, std::int32_t where) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const int n = static_cast<int>(hn::Lanes(df));
    std::uint64_t taken = 0;
    if (n % 8 != 0 || 64 % n != 0) {
        for (std::uint64_t lanes = active; lanes != 0; lanes &= lanes - 1) {
            const int c = std::countr_zero(lanes);
            TSelection selection{held[c], survivor[c]};
            if (selection.Offer(magnitudes[c], where))
                taken |= std::uint64_t{1} << c;
            held[c] = selection.Held;
            survivor[c] = selection.Survivor;
        }
        return taken;
    }
    const std::uint64_t laneMask = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    for (int c = 0; c < 64; c += n) {
        const std::uint64_t group = (active >> c) & laneMask;
        if (group == 0)
            continue;
        std::uint8_t groupBytes[8];
        std::memcpy(groupBytes, &group, sizeof group);
        const auto offered = hn::LoadMaskBits(df, groupBytes);
        const auto magnitude = hn::LoadU(df, magnitudes + c);
        const auto holding = hn::LoadU(di, held + c);
        const auto beats = hn::And(offered, hn::Gt(magnitude, hn::ConvertTo(df, holding)));
        const auto beatsLanes = hn::RebindMask(di, beats);
        hn::StoreU(hn::IfThenElse(beatsLanes, hn::ConvertTo(di, magnitude), holding), di, held + c);
        hn::StoreU(hn::IfThenElse(beatsLanes, hn::Set(di, where), hn::LoadU(di, survivor + c)), di,
                   survivor + c);
        std::uint8_t beatBytes[8] = {};
        hn::StoreMaskBits(df, beats, beatBytes);
        std::uint64_t beat = 0;
        std::memcpy(&beat, beatBytes, sizeof beat);
        taken |= beat << c;
    }
    return taken;
}

std::uint64_t PositiveMagnitudesImpl(const float* HWY_RESTRICT magnitudes, std::uint64_t lanes) {
    const hn::ScalableTag<float> df;
    const int n = static_cast<int>(hn::Lanes(df));
    std::uint64_t positive = 0;
    if (n % 8 != 0 || 64 % n != 0) {
        for (std::uint64_t rest = lanes; rest != 0; rest &= rest - 1) {
            const int c = std::countr_zero(rest);
            if (magnitudes[c] > 0.0f)
                positive |= std::uint64_t{1} << c;
        }
        return positive;
    }
    for (int c = 0; c < 64; c += n) {
        std::uint8_t bytes[8] = {};
        hn::StoreMaskBits(df, hn::Gt(hn::LoadU(df, magnitudes + c), hn::Zero(df)), bytes);
        std::uint64_t above = 0;
        std::memcpy(&above, bytes, sizeof above);
        positive |= above << c;
    }
    return positive & lanes;
}

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Edge::Rows {

HWY_EXPORT(OfferMagnitudesImpl);
HWY_EXPORT(PositiveMagnitudesImpl);

std::uint64_t OfferMagnitudes(const float* magnitudes, std::uint64_t active, std::int32_t* held,
                              std::int32_t* survivor, std::int32_t where) {
    return HWY_DYNAMIC_DISPATCH(OfferMagnitudesImpl)(magnitudes, active, held, survivor, where);
}

std::uint64_t PositiveMagnitudes(const float* magnitudes, std::uint64_t lanes) {
    return HWY_DYNAMIC_DISPATCH(PositiveMagnitudesImpl)(magnitudes, lanes);
}

} // namespace Edge::Rows
#endif
