/*
 * Runs edge detection as plain loops: luminance, smoothing, gradients, tracing from strong pixels,
 * clean-up, suppression of parallel edges and write-back. DetectEdges prepares a 24-bit picture
 * and the planes, and RunPass calls the stages in a fixed order, since each reads what earlier
 * ones left. EdgePlane is the main shared state: it holds luminance, then smoothed values, and
 * from tracing on the edge marks, with 255 for an edge. The walks themselves belong to
 * TEdgeWalker; the loops here choose where they start and in which direction.
 */
#include "Reference.h"

#include "Definition.h"
#include "EdgeWalker.h"

#include <cmath>

namespace Edge::Reference {
namespace {

// Degrees as this detector defines them, the product rounded to single
// precision only at the end.
float GradientAngle(std::int32_t Gx, std::int32_t Gy) {
    // Gx goes first, so the angle is measured from the Gy axis: Gx = 0 with Gy > 0 gives 0, and Gx
    // > 0 with Gy = 0 gives a quarter turn.
    return static_cast<float>(std::atan2(static_cast<double>(Gx), static_cast<double>(Gy)) *
                              (1 / AnglePi) * 180);
}

// Angles half a turn apart share a code: 30 and -150 both give 45, while 120 and -60 both give
// 135.
std::int32_t DirectionCode(float a) {
    if ((a > -22.5f && a < 22.5f) || a > 157.5f || a < -157.5f)
        return DirectionCodes[0];
    if ((a > 22.5f && a < 67.5f) || (a > -157.5f && a < -112.5f))
        return DirectionCodes[1];
    if ((a > 67.5f && a < 112.5f) || (a > -112.5f && a < -67.5f))
        return DirectionCodes[2];
    if ((a > 112.5f && a < 157.5f) || (a > -67.5f && a < -22.5f))
        return DirectionCodes[3];
    // No gradient of the possible range lands on a boundary.
    return DirectionCodes[0];
}

} // namespace

void ComputeLuminance(const TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                      std::int32_t* const* EdgePlane) {
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    for (int y = 0; y < Height; ++y) {
        const std::uint8_t* row = WorkBitmap.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            const std::int32_t L = Luminance(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            GrayPlane[y][x] = L;
            // Smoothing skips a frame two cells wide that the gradients still read, so EdgePlane
            // needs the luminance beforehand.
            EdgePlane[y][x] = L;
        }
    }
}

// Reads one plane and writes the other, so no sum takes in a neighbour that is already smoothed.
// With fewer than five rows or columns the loops do nothing and the luminance stays.
void SmoothLuminance(const std::int32_t* const* GrayPlane, std::int32_t* const* EdgePlane,
                     int Height, int Width) {
    for (int i = 2; i < Height - 2; ++i) {
        for (int j = 2; j < Width - 2; ++j) {
            std::int32_t sum = 0;
            for (int m = -2; m <= 2; ++m)
                for (int n = -2; n <= 2; ++n)
                    sum += GaussianMask[m + 2][n + 2] * GrayPlane[i + m][j + n];
            // A single integer division of the whole sum, which drops the fraction.
            EdgePlane[i][j] = sum / GaussianDivisor;
        }
    }
}

void ComputeGradients(const std::int32_t* const* EdgePlane, float* const* MagnitudePlane,
                      std::int32_t* const* DirectionPlane, int Height, int Width) {
    for (int i = 1; i < Height - 1; ++i) {
        for (int j = 1; j < Width - 1; ++j) {
            std::int32_t Gx = 0;
            std::int32_t Gy = 0;
            for (int m = -1; m <= 1; ++m) {
                for (int n = -1; n <= 1; ++n) {
                    Gx += GxMask[m + 1][n + 1] * EdgePlane[i + m][j + n];
                    Gy += GyMask[m + 1][n + 1] * EdgePlane[i + m][j + n];
                }
            }
            MagnitudePlane[i][j] =
                static_cast<float>(std::sqrt(static_cast<double>(Gx * Gx + Gy * Gy)));
            DirectionPlane[i][j] =
                (Gx == 0 && Gy == 0) ? DirectionCodes[0] : DirectionCode(GradientAngle(Gx, Gy));
        }
    }
}

// ComputeGradients leaves this ring unwritten, so it has to be cleared before tracing reads it. In
// a picture one row or one column wide, every cell lies on the ring.
void ClearGradientBorder(float* const* MagnitudePlane, std::int32_t* const* DirectionPlane,
                         int Height, int Width) {
    for (int y = 0; y < Height; ++y) {
        const bool wholeRow = (y == 0 || y == Height - 1);
        for (int x = 0; x < Width; ++x) {
            if (wholeRow || x == 0 || x == Width - 1) {
                MagnitudePlane[y][x] = 0.0f;
                DirectionPlane[y][x] = 0;
            }
        }
    }
}

void TraceStrongPixels(const std::int32_t* const* DirectionPlane,
                       const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                       int Height, int Width, const TThresholds& thresholds) {
    const auto upper = static_cast<float>(thresholds.Upper);
    for (int i = 1; i < Height - 1; ++i) {
        for (int j = 1; j < Width - 1; ++j) {
            // The comparison is strict: a magnitude equal to the upper threshold starts no trace.
            if (!(MagnitudePlane[i][j] > upper))
                continue;
            const std::int32_t code = DirectionPlane[i][j];
            // The index selects the step that goes with the code; a value outside the four codes
            // gives -1 and starts nothing.
            if (const int index = CodeIndex(code); index >= 0)
                TEdgeWalker::TraceEdge(TraceSteps[index].Row, TraceSteps[index].Col, i, j, code,
                                       thresholds.Lower, Height, Width, DirectionPlane,
                                       MagnitudePlane, EdgePlane);
        }
    }
}

// Cells no trace has marked still hold smoothed luminance, say 120, and go to 0 here. A cell at
// exactly 255 is kept whatever put it there, and suppression then takes it for an edge.
void CleanUpEdges(std::int32_t* const* EdgePlane, int Height, int Width) {
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (EdgePlane[y][x] != 0 && EdgePlane[y][x] != 255)
                EdgePlane[y][x] = 0;
}

void SuppressParallelEdges(const std::int32_t* const* DirectionPlane,
                           const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                           int Height, int Width) {
    for (int i = 1; i < Height - 1; ++i) {
        for (int j = 1; j < Width - 1; ++j) {
            // Tested when the scan arrives, because an earlier run may have changed this cell; the
            // scan order is therefore part of the result.
            if (EdgePlane[i][j] != 255)
                continue;
            const std::int32_t code = DirectionPlane[i][j];
            if (const int index = CodeIndex(code); index >= 0)
                TEdgeWalker::SuppressRun(SuppressionSteps[index].Row, SuppressionSteps[index].Col,
                                         i, j, code, Height, Width, DirectionPlane, MagnitudePlane,
                                         EdgePlane);
        }
    }
}

void WriteBackEdges(const std::int32_t* const* EdgePlane, TBitmap& WorkBitmap) {
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = WorkBitmap.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            // After the clean-up a cell is 0 or 255, so its low byte is its whole value; 256 would
            // come out as 0.
            const auto value = static_cast<std::uint8_t>(EdgePlane[y][x] & 0xFF);
            row[3 * x + 2] = value;
            row[3 * x + 1] = value;
            row[3 * x] = value;
        }
    }
}

void RunPass(TBitmap& WorkBitmap, const TPassPlanes& planes, const TThresholds& thresholds) {
    // These names bind to the members by position, so their order must follow that of TPassPlanes.
    const auto [GrayPlane, EdgePlane, DirectionPlane, MagnitudePlane, Height, Width] = planes;
    ComputeLuminance(WorkBitmap, GrayPlane, EdgePlane);
    SmoothLuminance(GrayPlane, EdgePlane, Height, Width);
    ComputeGradients(EdgePlane, MagnitudePlane, DirectionPlane, Height, Width);
    ClearGradientBorder(MagnitudePlane, DirectionPlane, Height, Width);
    TraceStrongPixels(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width, thresholds);
    CleanUpEdges(EdgePlane, Height, Width);
    SuppressParallelEdges(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width);
    WriteBackEdges(EdgePlane, WorkBitmap);
}

TBitmap DetectEdges(const TBitmap& source, const TThresholds& thresholds) {
    TBitmap WorkBitmap;
    WorkBitmap.Assign(source);
    // The stages step three bytes a pixel, so the format is set before any row is read.
    WorkBitmap.SetPixelFormat(pf24bit);
    {
        // The inner scope ends the planes' lifetime before the picture is returned.
        const TPlanes planes(WorkBitmap.Height(), WorkBitmap.Width());
        RunPass(WorkBitmap, planes.PassPlanes(), thresholds);
    }
    return WorkBitmap;
}

} // namespace Edge::Reference
