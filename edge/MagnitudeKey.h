// What thinning keeps of a magnitude: a 16-bit key that makes every choice of
// the selection (TSelection) that the magnitude makes, in an eighth of the
// memory of the magnitude and its direction code.
//
// The selection holds the whole part H of the magnitude it keeps, and a
// magnitude m beats it exactly when m > H. For m >= 0 let
// key = 2 * trunc(m) + (m is not whole). Then m > H exactly when key > 2 * H:
// a larger whole part beats H and gives key >= 2 * H + 2, an equal whole part
// beats H exactly when m has a fraction, and a smaller one gives
// key <= 2 * H - 1. The held whole part is key / 2, and m > 0 exactly when
// key > 0.
#pragma once

#include "Definition.h"
#include "GradientCode.h"

#include <cstdint>

namespace Edge {

// Magnitudes whose whole part is below this have a key.
inline constexpr float KeyedMagnitudeLimit = 32768.0f;

// The key of a magnitude from 0 up to KeyedMagnitudeLimit; 0, which beats
// nothing, for anything not above 0.
constexpr std::uint16_t MagnitudeKey(float magnitude) {
    if (!(magnitude > 0.0f))
        return 0;
    const auto whole = static_cast<std::int32_t>(magnitude);
    return static_cast<std::uint16_t>(2 * whole + (static_cast<float>(whole) != magnitude));
}

// The key of the magnitude sqrt(squareSum) (GradientMagnitude), squareSum =
// Gx^2 + Gy^2 below 2^22, from whole numbers alone. The single-precision root
// r of a whole number s below 2^22 is whole exactly when s is a square: the
// root of a non-square lies at least 1 / (2 * sqrt(s) + 1) > 2^-13 from any
// whole number, and below 2^11 rounding moves it by at most 2^-14. So trunc(r)
// is the whole root of s, and r has a fraction exactly when that root squared
// is not s.
inline std::uint16_t SquareSumKey(std::int32_t squareSum) {
    const auto root = static_cast<std::int32_t>(GradientMagnitude(squareSum));
    return static_cast<std::uint16_t>(2 * root + (root * root != squareSum));
}

// TSelection over keys: the same entry survives.
struct TKeySelection {
    std::int32_t Held = 0;
    std::int32_t Survivor = -1;

    bool Offer(std::uint16_t key, std::int32_t entry) noexcept {
        const bool beats = key > 2 * Held;
        Held = beats ? key >> 1 : Held;
        Survivor = beats ? entry : Survivor;
        return beats;
    }
};

} // namespace Edge
