// The numbers and rules that fix what the detector gives, stage by stage. Every
// other file, the plain reference pass included, takes them from here; the
// names are reachable as Edge::Definition::X and, inside Edge, as X.
#pragma once

#include <array>
#include <cstdint>

namespace Edge {
inline namespace Definition {

// Stage 1, luminance: the weighted sum of a pixel's bytes, rounded down.
inline constexpr std::int32_t BlueWeight = 28;
inline constexpr std::int32_t GreenWeight = 151;
inline constexpr std::int32_t RedWeight = 77;
inline constexpr std::int32_t LuminanceDivisor = 256;

constexpr std::int32_t Luminance(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    return (BlueWeight * blue + GreenWeight * green + RedWeight * red) / LuminanceDivisor;
}

// Stage 2, smoothing, indexed [row offset + 2][column offset + 2]. The 2 at
// (0, +2) and a divisor above the sum of the weights are how this detector is
// defined.
inline constexpr std::array<std::array<std::int32_t, 5>, 5> GaussianMask{{
    {2, 4, 5, 4, 2},
    {4, 9, 12, 9, 4},
    {5, 12, 15, 12, 2},
    {4, 9, 12, 9, 4},
    {2, 4, 5, 4, 2},
}};
inline constexpr std::int32_t GaussianDivisor = 159;

// Stage 3, gradients, indexed [row offset + 1][column offset + 1]. Gx is right
// minus left, Gy is upper minus lower.
inline constexpr std::array<std::array<std::int32_t, 3>, 3> GxMask{{
    {-1, 0, 1},
    {-2, 0, 2},
    {-1, 0, 1},
}};
inline constexpr std::array<std::array<std::int32_t, 3>, 3> GyMask{{
    {1, 2, 1},
    {0, 0, 0},
    {-1, -2, -1},
}};

// The angle of a gradient in degrees is atan2(Gx, Gy) / AnglePi * 180, rounded
// to single precision; AnglePi is this number, not pi.
inline constexpr double AnglePi = 3.14159;

// The direction codes in index order; a flat pixel (Gx = Gy = 0) gets the first.
inline constexpr std::array<std::int32_t, 4> DirectionCodes{0, 45, 90, 135};
inline constexpr std::int32_t CodeSpacing = DirectionCodes[1];
static_assert(DirectionCodes[2] == 2 * CodeSpacing && DirectionCodes[3] == 3 * CodeSpacing);

// The index of a direction code, or -1 for a value that is none of the four.
// Without branches: codes read from a plane follow no pattern a branch
// predictor could learn. A negative code wraps to a quotient far above 3.
constexpr int CodeIndex(std::int32_t code) {
    const auto spacing = static_cast<std::uint32_t>(CodeSpacing);
    const auto quotient = static_cast<std::uint32_t>(code) / spacing;
    const bool known = (quotient < 4) & (static_cast<std::uint32_t>(code) == spacing * quotient);
    return known ? static_cast<int>(quotient) : -1;
}

// Stage 4, tracing: a trace starts at a magnitude above UpperThreshold and
// goes on through magnitudes above LowerThreshold.
inline constexpr int UpperThreshold = 60;
inline constexpr int LowerThreshold = 30;

// The two thresholds as the pass takes them; the defined ones unless a caller
// (the command line, the library) asks for others. 0 <= Lower <= Upper.
struct TThresholds {
    int Lower = LowerThreshold;
    int Upper = UpperThreshold;
    friend bool operator==(const TThresholds&, const TThresholds&) = default;
};

struct TStep {
    int Row;
    int Col;
};

// The step of a trace, along the edge and never upwards, by direction index.
inline constexpr std::array<TStep, 4> TraceSteps{{{0, +1}, {+1, +1}, {+1, 0}, {+1, -1}}};

// Stage 5, thinning: the step of SuppressRun's walks, across the edge (at
// right angles to the trace step), by direction index.
inline constexpr std::array<TStep, 4> SuppressionSteps{{{+1, 0}, {+1, -1}, {0, +1}, {+1, +1}}};

// RunBuffer holds this many entries; once it is full, both walks gather
// nothing more.
inline constexpr int RunBufferSize = 320;

// SuppressRun's choice of the entry that stays, offered the entries of a run
// in order. The held maximum is kept as a whole number, so a later entry takes
// over whenever it exceeds the whole part of the one held; a run whose
// magnitudes are all 0 keeps none.
struct TSelection {
    std::int32_t Held = 0;
    std::int32_t Survivor = -1; // the entry holding the maximum, -1 while none does

    // Written without branches: which entry wins follows no pattern.
    bool Offer(float magnitude, std::int32_t entry) noexcept {
        const bool beats = magnitude > static_cast<float>(Held);
        Held = beats ? static_cast<std::int32_t>(magnitude) : Held;
        Survivor = beats ? entry : Survivor;
        return beats;
    }
};

} // namespace Definition
} // namespace Edge
