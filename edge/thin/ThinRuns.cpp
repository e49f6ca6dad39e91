#include "ThinRuns.h"

#include "Definition.h"
#include "MagnitudeKey.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Edge {
namespace {

constexpr std::uint64_t AllBits = ~std::uint64_t{0};

// Words of edge bits that other threads may clear bits of are read and
// cleared as atomic words; relaxed, since a run's own bits are only ever
// cleared by the thread that thins it.
std::uint64_t LoadWord(const std::uint64_t& word) noexcept {
    return std::atomic_ref(const_cast<std::uint64_t&>(word)).load(std::memory_order_relaxed);
}
void ClearBits(std::uint64_t& word, std::uint64_t bits, bool shared) noexcept {
    if (shared)
        std::atomic_ref(word).fetch_and(~bits, std::memory_order_relaxed);
    else
        word &= ~bits;
}

// The bits from bit from to bit to, counted from bit 0 of a word, that fall
// in it; from and to may lie far outside it.
std::uint64_t BitSpan(std::int64_t from, std::int64_t to) noexcept {
    return BitRange(static_cast<int>(std::clamp<std::int64_t>(from, -1, 64)),
                    static_cast<int>(std::clamp<std::int64_t>(to, -1, 64)));
}

// Which bits of the words of a row stand for columns lo to hi: word k of the
// row (of TEdgeBits::WordsOfRow) is Of(k). Rows narrower than a word share it,
// each at its own pitch, so the mask repeats along the word.
struct TColumns {
    int FirstWord = 0;
    int LastWord = -1;
    std::uint64_t First = 0; // of word FirstWord
    std::uint64_t Last = 0;  // of word LastWord
    std::uint64_t Inner = 0; // of every word

    std::uint64_t Of(int k) const noexcept {
        if (k < FirstWord || k > LastWord)
            return 0;
        return Inner & (k == FirstWord ? First : AllBits) & (k == LastWord ? Last : AllBits);
    }
};

// How a plane's rows lie in its words (EdgeBits.h).
struct TWordGeometry {
    explicit TWordGeometry(int width) noexcept
        : Width(width), Pitch(TEdgeBits::RowPitch(width)), RowWords(TEdgeBits::WordsOfRow(width)),
          Span(std::min(Pitch, 64)), SpanLog(std::countr_zero(static_cast<unsigned>(Span))),
          RowsOfWord(64 / Span) {}

    TColumns Columns(int lo, int hi) const noexcept {
        lo = std::max(lo, 0);
        hi = std::min(hi, Width - 1);
        if (lo > hi)
            return {};
        if (Pitch < 64) {
            std::uint64_t pattern = 0;
            for (int bit = 0; bit < 64; bit += Pitch)
                pattern |= BitRange(bit + lo, bit + hi);
            return {0, 0, pattern, pattern, pattern};
        }
        return {lo / 64, hi / 64, BitRange(lo % 64, 63), BitRange(0, hi % 64), AllBits};
    }

    // The bits of the word of rows from top on that stand for rows lo to hi.
    std::uint64_t Rows(int top, int lo, int hi) const noexcept {
        return BitSpan(std::int64_t{lo - top} * Span, std::int64_t{hi - top} * Span + Span - 1);
    }

    int Width;
    int Pitch;
    int RowWords;
    int Span;       // bits of a row in a word: the pitch, at most 64
    int SpanLog;    // its logarithm
    int RowsOfWord; // rows that share a word: 1 for rows of 64 pixels or more
};

// What finding a code's starts needs to know of its step.
struct TCodeWalk {
    TStep Step;
    std::ptrdiff_t Ahead; // bits from a pixel to the next along the step
    // Where the pixel one step behind, one ahead and two ahead lie in the
    // picture, by column.
    TColumns Behind;
    TColumns OneAhead;
    TColumns TwoAhead;
    // Where a pixel and the next both lie in the positive area, by column.
    TColumns PositivePair;
};

class TRunThinner {
public:
    // Shared, when other threads thin other runs at the same time: runs reach
    // into other bands of rows, so the words they clear bits of are shared.
    TRunThinner(const TThinningPlanes& planes, bool shared) noexcept;

    // Notes in Starts the starts of the runs whose first pixel lies in rows
    // first to end - 1, which start a word of rows. Lone pixels, and lone
    // pairs in the positive area, are left out: thinning changes nothing there.
    void FindStarts(int first, int end) const noexcept;
    // Thins the runs that start in rows first to end - 1, which start a word
    // of rows, as FindStarts found them, on rows above limit: those whose
    // visits go on below it are added to unfinished.
    void ThinRunsFrom(int first, int end, int limit, std::vector<TRunInTurn>& unfinished) const;

private:
    void ThinRun(int code, int row, int col, int limit, std::vector<TRunInTurn>& unfinished) const;

    // The 64 bits of a plane from bit from on, which may lie outside the
    // plane: there it reads clear.
    std::uint64_t BitsAt(const std::uint64_t* plane, std::ptrdiff_t from) const noexcept {
        const std::ptrdiff_t word = from >> 6;
        const int shift = static_cast<int>(from & 63);
        const auto at = [&](std::ptrdiff_t i) { return i >= 0 && i < PlaneWords ? plane[i] : 0; };
        return JoinWords(at(word), at(word + 1), shift);
    }

    const TThinningPlanes& Planes;
    bool Shared;
    TWordGeometry Words;
    std::ptrdiff_t PlaneWords;
    std::array<std::uint64_t*, 4> Plane;
    std::array<TCodeWalk, 4> Walks;
};

TRunThinner::TRunThinner(const TThinningPlanes& planes, bool shared) noexcept
    : Planes(planes), Shared(shared), Words(planes.Width),
      PlaneWords(
          static_cast<std::ptrdiff_t>(TEdgeBits::WordsOfPlane(planes.Height, planes.Width))) {
    const int width = planes.Width;
    const TPositiveArea& positive = planes.Positive;
    for (int code = 0; code < 4; ++code) {
        Plane[code] = planes.Edges.Row(code, 0).Word;
        const TStep step = SuppressionSteps[code];
        const int dc = step.Col;
        Walks[code] = {
            .Step = step,
            .Ahead = planes.Edges.Step(step.Row, step.Col),
            .Behind = Words.Columns(dc, width - 1 + dc),
            .OneAhead = Words.Columns(-dc, width - 1 - dc),
            .TwoAhead = Words.Columns(-2 * dc, width - 1 - 2 * dc),
            .PositivePair =
                Words.Columns(positive.Left + std::max(0, -dc), positive.Right - std::max(0, dc)),
        };
    }
}

void TRunThinner::FindStarts(int first, int end) const noexcept {
    const TPositiveArea& positive = Planes.Positive;
    // Rows whose neighbours, as far as a start's test reaches (two steps
    // ahead, one behind), lie in the plane read them without a check.
    const std::ptrdiff_t reach = (2 * (Words.Pitch + 1)) / 64 + 2;
    for (int top = first; top < end; top += Words.RowsOfWord) {
        const std::ptrdiff_t word0 =
            static_cast<std::ptrdiff_t>(top / Words.RowsOfWord) * Words.RowWords;
        std::uint64_t* starts = Planes.Starts + word0;
        const bool inner = word0 >= reach && word0 + Words.RowWords + reach <= PlaneWords;
        for (int code = 0; code < 4; ++code) {
            const TCodeWalk& walk = Walks[code];
            const std::uint64_t positiveRows =
                Words.Rows(top, positive.Top, positive.Bottom - walk.Step.Row);
            const auto findStarts = [&]<bool Inner>() {
                const std::uint64_t* plane = Plane[code];
                const auto bitsAt = [&](std::ptrdiff_t from) {
                    if constexpr (Inner)
                        return JoinWords(plane[from >> 6], plane[(from >> 6) + 1],
                                         static_cast<int>(from & 63));
                    else
                        return BitsAt(plane, from);
                };
                for (int k = 0; k < Words.RowWords; ++k) {
                    const std::ptrdiff_t word = word0 + k;
                    const std::uint64_t set = plane[word];
                    std::uint64_t found = 0;
                    if (set != 0) {
                        const std::ptrdiff_t bit = 64 * word;
                        const std::uint64_t linked =
                            set & ~(bitsAt(bit - walk.Ahead) & walk.Behind.Of(k)) &
                            bitsAt(bit + walk.Ahead) & walk.OneAhead.Of(k);
                        const std::uint64_t further =
                            bitsAt(bit + 2 * walk.Ahead) & walk.TwoAhead.Of(k);
                        found = linked & ~(~further & walk.PositivePair.Of(k) & positiveRows);
                    }
                    starts[k] = code == 0 ? found : starts[k] | found;
                }
            };
            if (inner)
                findStarts.template operator()<true>();
            else
                findStarts.template operator()<false>();
        }
    }
}

void TRunThinner::ThinRunsFrom(int first, int end, int limit,
                               std::vector<TRunInTurn>& unfinished) const {
    for (int top = first; top < end; top += Words.RowsOfWord) {
        const std::ptrdiff_t word0 =
            static_cast<std::ptrdiff_t>(top / Words.RowsOfWord) * Words.RowWords;
        for (int k = 0; k < Words.RowWords; ++k) {
            const std::ptrdiff_t word = word0 + k;
            for (std::uint64_t starts = Planes.Starts[word]; starts != 0; starts &= starts - 1) {
                const int bit = std::countr_zero(starts);
                const int row = top + (bit >> Words.SpanLog);
                const int col = 64 * k + (bit & (Words.Span - 1));
                const std::uint64_t pixel = std::uint64_t{1} << bit;
                int code = 0;
                while ((LoadWord(Plane[code][word]) & pixel) == 0)
                    ++code;
                ThinRun(code, row, col, limit, unfinished);
            }
        }
    }
}

// Pixel i of a run, i steps from its start along the step.
class TRunPixels {
public:
    TRunPixels(const TThinningPlanes& planes, std::uint64_t* plane, std::ptrdiff_t stride, int code,
               int row, int col, bool shared) noexcept
        : Planes(planes), Plane(plane), Stride(stride), Shared(shared),
          Start(static_cast<std::ptrdiff_t>(planes.Edges.Address(code, row, col) -
                                            planes.Edges.Address(code, 0, 0))),
          Step(SuppressionSteps[static_cast<std::size_t>(code)]), StartRow(row), StartCol(col),
          StartKey(planes.Keys + row * planes.KeyPitch + col),
          KeyStride(Step.Row * planes.KeyPitch + Step.Col) {}

    int Row(int i) const noexcept { return StartRow + i * Step.Row; }
    int Col(int i) const noexcept { return StartCol + i * Step.Col; }
    bool InPicture(int i) const noexcept {
        return Row(i) >= 0 && Row(i) < Planes.Height && Col(i) >= 0 && Col(i) < Planes.Width;
    }
    // Visits are made in rows and columns 1 to size - 2.
    bool Visited(int i) const noexcept {
        return Row(i) >= 1 && Row(i) < Planes.Height - 1 && Col(i) >= 1 &&
               Col(i) < Planes.Width - 1;
    }
    bool IsSet(int i) const noexcept {
        const auto bit = static_cast<std::size_t>(Start + i * Stride);
        return (LoadWord(Plane[bit / 64]) >> (bit % 64)) & 1;
    }
    std::uint16_t Key(int i) const noexcept { return StartKey[i * KeyStride]; }
    void Clear(int i) const noexcept {
        const auto bit = static_cast<std::size_t>(Start + i * Stride);
        ClearBits(Plane[bit / 64], std::uint64_t{1} << (bit % 64), Shared);
        if (Planes.EdgePlane != nullptr)
            Planes.EdgePlane[Row(i)][Col(i)] = 0;
    }

private:
    const TThinningPlanes& Planes;
    std::uint64_t* Plane;
    std::ptrdiff_t Stride;
    bool Shared;
    std::ptrdiff_t Start;
    TStep Step;
    int StartRow;
    int StartCol;
    const std::uint16_t* StartKey;
    std::ptrdiff_t KeyStride;
};

// The visits of a run from position Next on, one by one in order along its
// line, while they lie on rows above limit. A visit's walks gather the set
// pixels next to it, ahead and then behind, up to RunBufferSize of them; the
// selection keeps one, the rest are cleared. A visit clears nothing further
// ahead than that, so the pixels the next visit's walk ahead can reach
// beyond what is known of the run are still as tracing left them: the run's
// length is found as the visits come to it.
bool VisitInTurn(const TRunPixels& pixels, TRunInTurn& run, int limit) noexcept {
    for (int& i = run.Next;; ++i) {
        if (run.Ended && i >= run.Known)
            return true;
        if (pixels.Row(i) >= limit)
            return false;
        while (!run.Ended && run.Known <= i + RunBufferSize) {
            if (pixels.InPicture(run.Known) && pixels.IsSet(run.Known))
                ++run.Known;
            else
                run.Ended = true;
        }
        if (!pixels.IsSet(i) || !pixels.Visited(i))
            continue;
        TKeySelection selection;
        int ahead = 0;
        while (i + ahead + 1 < run.Known && ahead < RunBufferSize && pixels.IsSet(i + ahead + 1)) {
            ++ahead;
            selection.Offer(pixels.Key(i + ahead), i + ahead);
        }
        int behind = 0;
        while (i - behind - 1 >= 0 && ahead + behind < RunBufferSize &&
               pixels.IsSet(i - behind - 1)) {
            ++behind;
            selection.Offer(pixels.Key(i - behind), i - behind);
        }
        for (int j = i - behind; j <= i + ahead; ++j) {
            if (j != i && j != selection.Survivor)
                pixels.Clear(j);
        }
    }
}

// Why most runs take a single selection: the visit at the start, with
// nothing set behind it, gathers the whole run ahead of it when the run fits
// the buffer, and clears all but the survivor. Of the later visits only one
// can change anything: the one at the survivor when it is the pixel right
// after the start, whose run is the start alone, kept exactly when its
// magnitude is above 0. Longer runs, and runs whose start is not visited,
// are visited one by one.
void TRunThinner::ThinRun(int code, int row, int col, int limit,
                          std::vector<TRunInTurn>& unfinished) const {
    const TRunPixels run(Planes, Plane[code], Walks[code].Ahead, code, row, col, Shared);
    TKeySelection first;
    int length = 1;
    for (; length <= RunBufferSize + 1 && run.InPicture(length) && run.IsSet(length); ++length)
        first.Offer(run.Key(length), length);
    if (length > RunBufferSize + 1 || !run.Visited(0)) {
        TRunInTurn inTurn{.Code = code,
                          .Row = row,
                          .Col = col,
                          .Known = length,
                          .Ended = length <= RunBufferSize + 1};
        if (!VisitInTurn(run, inTurn, limit))
            unfinished.push_back(inTurn);
        return;
    }
    for (int i = 1; i < length; ++i) {
        if (i != first.Survivor)
            run.Clear(i);
    }
    if (first.Survivor == 1 && run.Visited(1) && run.Key(0) == 0)
        run.Clear(0);
}

} // namespace

void ThinRuns(const TThinningPlanes& planes) {
    FindRunStarts(planes, 0, planes.Height);
    ThinRunsStartingIn(planes, 0, planes.Height, false);
}

void FindRunStarts(const TThinningPlanes& planes, int first, int end) {
    if (planes.Height >= 3 && planes.Width >= 3)
        TRunThinner(planes, false).FindStarts(first, end);
}

void ThinRunsStartingIn(const TThinningPlanes& planes, int first, int end, bool shared) {
    std::vector<TRunInTurn> none;
    ThinRunsStartingIn(planes, first, end, shared, planes.Height, none);
}

void ThinRunsStartingIn(const TThinningPlanes& planes, int first, int end, bool shared, int limit,
                        std::vector<TRunInTurn>& unfinished) {
    if (planes.Height >= 3 && planes.Width >= 3)
        TRunThinner(planes, shared).ThinRunsFrom(first, end, limit, unfinished);
}

bool GoOnThinning(const TThinningPlanes& planes, TRunInTurn& run, int limit, bool shared) {
    const TRunPixels pixels(
        planes, planes.Edges.Row(run.Code, 0).Word,
        planes.Edges.Step(SuppressionSteps[static_cast<std::size_t>(run.Code)].Row,
                          SuppressionSteps[static_cast<std::size_t>(run.Code)].Col),
        run.Code, run.Row, run.Col, shared);
    return VisitInTurn(pixels, run, limit);
}

int TRunInTurn::FirstRowAhead() const noexcept {
    return Row +
           std::max(0, Next - RunBufferSize) * SuppressionSteps[static_cast<std::size_t>(Code)].Row;
}

} // namespace Edge
