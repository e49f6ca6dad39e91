#include "Arrivals.h"

#include "TraceFront.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Edge {
namespace {

// The pixels of a row of codes of index k reached along their line from row
// of columns from, shift rows above: moved a column a row to the right for
// 45, to the left for 135, not at all for 90.
void ShiftAlongLines(int k, const std::uint64_t* from, int shift, int words, std::uint64_t* to) {
    const int by = k == 1 ? shift : k == 3 ? -shift : 0;
    for (int w = 0; w < words; ++w) {
        // Bits 64 w to 64 w + 63 of the result are bits 64 w - by on of from.
        const long long at = 64LL * w - by;
        const auto wordAt = [&](long long i) { return i >= 0 && i < words ? from[i] : 0; };
        const long long word = at >= 0 ? at / 64 : (at - 63) / 64;
        const int bit = static_cast<int>(at - 64 * word);
        to[w] = JoinWords(wordAt(word), wordAt(word + 1), bit);
    }
}

// What arrives into a band follows it down through its shadow: only the
// shadow's words, since what arrives at a row lies in its shadow.
void FollowShadow(const TEdgeBits& edges, const TBandTrace& band, const std::uint64_t* arrivals,
                  int words) {
    const std::size_t row = 3 * static_cast<std::size_t>(words);
    std::vector<std::uint64_t> arriving(arrivals, arrivals + row);
    std::vector<std::uint64_t> next(row, 0);
    const auto place = [words](const TShadowWord& word) {
        return static_cast<std::size_t>((word.Code - 1) * words + word.Word);
    };
    const TShadow& shadow = *band.Shadow;
    std::size_t entry = 0;
    std::size_t rowBegin = 0; // the entries of the row before
    bool reaching = true;
    for (int r = 0; r < shadow.Rows && reaching; ++r) {
        std::uint64_t any = 0;
        const std::size_t begin = entry;
        for (; entry < shadow.Words.size() && shadow.Words[entry].Row == r; ++entry) {
            const TShadowWord& reach = shadow.Words[entry];
            const std::uint64_t* from = arriving.data() + (reach.Code - 1) * words;
            const std::uint64_t reached =
                reach.Bits & TTraceFront::Arriving(reach.Code, from, reach.Word, words);
            next[place(reach)] = reached;
            // Most of the shadow is reached by nothing; its bits are not
            // touched then.
            if (reached != 0)
                edges.Row(reach.Code, band.First + r).Word[reach.Word] |= reached;
            any |= reached;
        }
        // The next row's arrivals lie where this row's shadow does; what
        // arrived at the row before is cleared where it lay.
        std::swap(arriving, next);
        if (r == 0)
            std::fill(next.begin(), next.end(), std::uint64_t{0});
        else
            for (std::size_t e = rowBegin; e < begin; ++e)
                next[place(shadow.Words[e])] = 0;
        rowBegin = begin;
        reaching = any != 0;
    }
}

} // namespace

// What arrives at a band's first row is the front of the band above and what
// passed that band whole: the stretches of its shadow that reach its last
// row, fed from what arrived above it along their lines. That is found band
// by band down the picture, a few words a band; then each band follows what
// arrives into it on its own thread.
void MarkArrivals(const TEdgeBits& edges, int width, std::span<const TBandTrace> bands,
                  const std::uint64_t* arriving, std::uint64_t* below, TPassThreads& threads) {
    const int words = TEdgeBits::WordsOfRow(width);
    const std::size_t row = 3 * static_cast<std::size_t>(words);
    const std::size_t count = bands.size();
    std::vector<std::uint64_t> arrivals(row * (count + 1), 0);
    const auto arrivalsOf = [&](std::size_t band) { return arrivals.data() + row * band; };
    if (arriving != nullptr)
        std::copy(arriving, arriving + row, arrivalsOf(0));
    std::vector<std::uint64_t> passed(static_cast<std::size_t>(words));
    for (std::size_t band = 1; band <= count; ++band) {
        const TBandTrace& above = bands[band - 1];
        std::uint64_t* to = arrivalsOf(band);
        for (int k = 1; k < 4; ++k) {
            const std::size_t at = static_cast<std::size_t>(k - 1) * words;
            std::copy(above.Front + at, above.Front + at + words, to + at);
            if (above.Shadow == nullptr || above.Shadow->Last.empty())
                continue;
            ShiftAlongLines(k, arrivalsOf(band - 1) + at, above.End - above.First, words,
                            passed.data());
            for (int w = 0; w < words; ++w)
                to[at + w] |= above.Shadow->Last[at + w] & passed[w];
        }
    }
    if (below != nullptr)
        std::copy(arrivalsOf(count), arrivalsOf(count) + row, below);
    threads.ForEach(static_cast<int>(count), [&](int band) {
        const TBandTrace& trace = bands[static_cast<std::size_t>(band)];
        if (trace.Shadow != nullptr)
            FollowShadow(edges, trace, arrivalsOf(static_cast<std::size_t>(band)), words);
    });
}

} // namespace Edge
