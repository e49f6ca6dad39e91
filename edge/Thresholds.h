// The hysteresis thresholds of the detection pass.
#pragma once

// A trace starts at a magnitude above UpperThreshold and goes on through
// magnitudes above LowerThreshold.
inline constexpr int UpperThreshold = 60;
inline constexpr int LowerThreshold = 30;
