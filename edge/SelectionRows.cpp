// Stage 5 of the pass: the selections of 64 walks of thinning at a time.
#include "MagnitudeKey.h"
#include "Rows.h"

#include <bit>
#include <cstring>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file of this name again for each further target, so it must lead
// back here.
#define HWY_TARGET_INCLUDE "SelectionRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The vector loop is TKeySelection::Offer, lane by lane: a key beats the held
// maximum when it is greater than twice it, and then half of it is held.
std::uint64_t OfferKeysImpl(const std::uint16_t* HWY_RESTRICT keys, std::uint64_t active,
                            std::int32_t* HWY_RESTRICT held, std::int32_t* HWY_RESTRICT survivor,
                            std::int32_t where) {
    const hn::ScalableTag<std::int32_t> di;
    const hn::Rebind<std::uint16_t, decltype(di)> d16;
    const int n = static_cast<int>(hn::Lanes(di));
    std::uint64_t taken = 0;
    // Groups of 8, 16, 32 or 64 lanes tile the 64 columns; any other count, such as the 4 of a
    // 128-bit vector, takes the set bits one by one.
    if (n % 8 != 0 || 64 % n != 0) {
        for (std::uint64_t lanes = active; lanes != 0; lanes &= lanes - 1) {
            const int c = std::countr_zero(lanes);
            TKeySelection selection{held[c], survivor[c]};
            if (selection.Offer(keys[c], where))
                taken |= std::uint64_t{1} << c;
            held[c] = selection.Held;
            survivor[c] = selection.Survivor;
        }
        return taken;
    }
    // Shifting a 64-bit word by 64 is undefined, so a full group gets its mask apart; 8 lanes give
    // 0xFF.
    const std::uint64_t laneMask = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    for (int c = 0; c < 64; c += n) {
        const std::uint64_t group = (active >> c) & laneMask;
        // One active lane makes its whole group load and store, so keys, held and survivor need
        // all 64 entries.
        if (group == 0)
            continue;
        std::uint8_t groupBytes[8];
        std::memcpy(groupBytes, &group, sizeof group);
        const auto offered = hn::LoadMaskBits(di, groupBytes);
        // Widened as unsigned, a key above 32767 stays positive in the signed comparison.
        const auto key = hn::BitCast(
            di, hn::PromoteTo(hn::RebindToUnsigned<decltype(di)>(), hn::LoadU(d16, keys + c)));
        const auto holding = hn::LoadU(di, held + c);
        // With 10 held, key 20 loses and key 21 wins, which stores 10 again. Lanes not offered are
        // masked out here, so both stores write back their old values.
        const auto beats = hn::And(offered, hn::Gt(key, hn::Add(holding, holding)));
        hn::StoreU(hn::IfThenElse(beats, hn::ShiftRight<1>(key), holding), di, held + c);
        hn::StoreU(hn::IfThenElse(beats, hn::Set(di, where), hn::LoadU(di, survivor + c)), di,
                   survivor + c);
        // Fewer than 64 lanes fill only the first bytes, yet all eight are read back, so the rest
        // must start at zero.
        std::uint8_t beatBytes[8] = {};
        hn::StoreMaskBits(di, beats, beatBytes);
        std::uint64_t beat = 0;
        std::memcpy(&beat, beatBytes, sizeof beat);
        taken |= beat << c;
    }
    return taken;
}

// The vector loop reads all 64 keys whatever lanes holds and drops the unwanted bits at the end.
std::uint64_t PositiveKeysImpl(const std::uint16_t* HWY_RESTRICT keys, std::uint64_t lanes) {
    const hn::ScalableTag<std::uint16_t> d;
    const int n = static_cast<int>(hn::Lanes(d));
    std::uint64_t positive = 0;
    if (n % 8 != 0 || 64 % n != 0) {
        for (std::uint64_t rest = lanes; rest != 0; rest &= rest - 1) {
            const int c = std::countr_zero(rest);
            if (keys[c] > 0)
                positive |= std::uint64_t{1} << c;
        }
        return positive;
    }
    for (int c = 0; c < 64; c += n) {
        std::uint8_t bytes[8] = {};
        hn::StoreMaskBits(d, hn::Ne(hn::LoadU(d, keys + c), hn::Zero(d)), bytes);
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

// The bodies above are compiled once per target, but these tables and the entry points must be
// defined only once.
HWY_EXPORT(OfferKeysImpl);
HWY_EXPORT(PositiveKeysImpl);

std::uint64_t OfferKeys(const std::uint16_t* keys, std::uint64_t active, std::int32_t* held,
                        std::int32_t* survivor, std::int32_t where) {
    return HWY_DYNAMIC_DISPATCH(OfferKeysImpl)(keys, active, held, survivor, where);
}

std::uint64_t PositiveKeys(const std::uint16_t* keys, std::uint64_t lanes) {
    return HWY_DYNAMIC_DISPATCH(PositiveKeysImpl)(keys, lanes);
}

} // namespace Edge::Rows
#endif
