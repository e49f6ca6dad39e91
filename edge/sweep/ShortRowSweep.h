// Stages 1 to 4 of the pass for pictures of short rows, up to a word of edge
// bits (64 pixels).
//
// Rows that short are too short for a vector to pay its way, or hold only a
// few vectors and a tail, and the cost of a pass over them lies in what is
// done once a row. So the rows are taken a
// batch at a time: the luminance and smoothed rows lie one after another,
// Width apart, and a batch of them is smoothed, given its gradients and traced
// as one long row. In a long row the neighbours of a row's first and last
// pixels lie in the rows before and after it, so what those pixels get is
// wrong; but they are the unsmoothed frame and the outermost ring, which are
// set right afterwards: the frame takes its luminance again, and the ring
// key 0 and no trace flags.
#pragma once

#include "CleanUp.h"
#include "Definition.h"
#include "Sweep.h"
#include "TraceBatch.h"

#include <cstddef>
#include <cstdint>

namespace Edge {

class TShortRowSweep {
public:
    // For rows of 3 to 64 pixels.
    static std::size_t StorageBytes(int height, int width) noexcept;
    TShortRowSweep(const TSweepPlanes& planes, void* storage) noexcept;

    void Run(const TThresholds& thresholds);

private:
    struct TSizes;
    TShortRowSweep(const TSweepPlanes& planes, void* storage, const TSizes& sizes) noexcept;

    // Rows of luminance, smoothed rows and gradients are done up to, not
    // including, these rows.
    void LuminanceUpTo(int end);
    void SmoothUpTo(int end);
    void GradientsAndTrace(int first, int end, const TThresholds& thresholds);
    void FinishRows(const std::uint16_t* from, std::uint16_t* row, int rows) const;
    template <int Columns, std::size_t Block, bool Copies>
    void FinishRowsOf(const std::uint16_t* from, std::uint16_t* row, int rows) const;
    void PutMarks(int first, int rows);
    void MarkWhite(int first, int rows);

    // A buffer of rows Width apart, holding rows Base on. Before rows up to
    // end are written, the rows from keep on move to its start if there is no
    // room for them.
    struct TRowBuffer {
        std::uint8_t* Data;
        int Rows;
        int Base;
        std::uint8_t* Row(int y, int width) const noexcept {
            return Data + static_cast<std::ptrdiff_t>(y - Base) * width;
        }
        void MakeRoom(int keep, int end, int width) noexcept;
    };

    bool Unsmoothed(int y) const noexcept {
        return !Smooths || y < UnsmoothedFrame || y >= Height - UnsmoothedFrame;
    }

    const TSourceRows Source;
    const int Height;
    const int Width;
    const bool Smooths;
    const int BatchRows;
    const TKeyRows Keys;
    const TEdgeBits Edges;
    std::uint8_t* Flags;
    std::uint16_t* BatchKeys; // a batch's keys, when key rows are not Width apart
    TRowBuffer Gray;          // the luminance, when smoothed
    TRowBuffer Smooth;        // the smoothed rows, or the luminance when there is no smoothing
    TTraceBatch Batch;
    int LuminanceDone = 0;
    int SmoothDone = 0;
};

} // namespace Edge
