#include "LinkedRows.h"

#include "Definition.h"
#include "ShortCopy.h"

#include <bit>
#include <utility>

namespace Edge {
namespace {

// Bits of a word of plane Index, rows Pitch bits apart, that tell which of
// its rows hold a linked pixel: the set bits with a set bit a step ahead of
// them or behind. at(i) reads the plane's word i words on from it. Bit c of
// the word lies a step before the next pixel on its line and after the one
// before. A line that leaves the row at one side comes back at the other, a
// row on, and bits past the last row may hold anything: both only add bits.
template <int Pitch, std::size_t Index, typename TAt>
std::uint64_t LinkedBits(const TAt& at) noexcept {
    constexpr TStep step = SuppressionSteps[Index];
    constexpr std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(step.Row) * Pitch + step.Col;
    if constexpr (step.Row == 0) {
        // A step along the row stays in the row's word, and of two linked
        // pixels the first has the other ahead of it: the row is told by the
        // pixels with a set bit ahead alone.
        const std::uint64_t word = at(0);
        if constexpr (ahead > 0)
            return word & (word >> ahead);
        else
            return word & (word << -ahead);
    } else {
        // A step is at most 65 bits: the two words either side are all it
        // reads.
        static_assert(ahead >= -65 && ahead <= 65);
        const auto from = [&](std::ptrdiff_t bits) {
            return JoinWords(at(bits >> 6), at((bits >> 6) + 1), static_cast<int>(bits & 63));
        };
        return at(0) & (from(ahead) | from(-ahead));
    }
}

// kept[k] = LinkedBits of word word of plane k, word word + i of it read as
// read(plane[k], word + i).
template <int Pitch, typename TRead, std::size_t... Index>
void LinkedWords(const std::uint64_t* const (&plane)[4], std::ptrdiff_t word,
                 std::uint64_t (&kept)[4], const TRead& read,
                 std::index_sequence<Index...>) noexcept {
    ((kept[Index] =
          LinkedBits<Pitch, Index>([&](std::ptrdiff_t i) { return read(plane[Index], word + i); })),
     ...);
}

} // namespace

TLinkedRows::TLinkedRows(const TEdgeBits& edges, int height, int width) noexcept {
    // A plane is a run of bits from its first row, row y at y * pitch.
    for (int index = 0; index < 4; ++index)
        Plane[index] = edges.Row(index, 0).Word;
    LastWord = edges.Row(0, height - 1).Word - Plane[0];
    const auto pick = [&]<int Log>() {
        NextOfRows = &NextOf<Log>;
        PlanesOfRows = &PlanesOf<Log>;
    };
    // Rows 64 bits apart, and any other pitch, take the last.
    WithValueAmong(
        std::countr_zero(static_cast<unsigned>(TEdgeBits::RowPitch(width))),
        [&]<int Log>() { pick.template operator()<Log == 0 ? 6 : Log>(); },
        std::integer_sequence<int, 2, 3, 4, 5>{});
}

template <int Log>
TLinkedRows::TRow TLinkedRows::NextOf(TLinkedRows& rows, int row, int end) noexcept {
    if (row >= end)
        return {end, 0};
    const std::ptrdiff_t endBit = static_cast<std::ptrdiff_t>(end) << Log;
    const std::ptrdiff_t bit = static_cast<std::ptrdiff_t>(row) << Log;
    std::ptrdiff_t word = bit >> 6;
    int shift = static_cast<int>(bit & 63);
    do {
        if (word != rows.KeptWord)
            rows.Linked<Log>(word);
        if (const std::uint64_t rest = rows.KeptAny >> shift; rest != 0) {
            const std::ptrdiff_t found = (64 * word + shift + std::countr_zero(rest)) >> Log;
            // Rows from end on, whatever their bits, are clipped.
            if (found >= end)
                break;
            return {static_cast<int>(found),
                    rows.PlanesOfRow<Log>(static_cast<int>((found << Log) & 63))};
        }
        ++word;
        shift = 0;
    } while (64 * word < endBit);
    return {end, 0};
}

template <int Log>
unsigned TLinkedRows::PlanesOf(TLinkedRows& rows, int row) noexcept {
    const std::ptrdiff_t bit = static_cast<std::ptrdiff_t>(row) << Log;
    if (bit >> 6 != rows.KeptWord)
        rows.Linked<Log>(bit >> 6);
    return rows.PlanesOfRow<Log>(static_cast<int>(bit & 63));
}

template <int Log>
unsigned TLinkedRows::PlanesOfRow(int shift) const noexcept {
    constexpr std::uint64_t rowMask =
        Log == 6 ? ~std::uint64_t{0} : (std::uint64_t{1} << (1 << Log)) - 1;
    const std::uint64_t row = rowMask << shift;
    unsigned planes = 0;
    for (int index = 0; index < 4; ++index)
        planes |= static_cast<unsigned>((Kept[index] & row) != 0) << index;
    return planes;
}

template <int Log>
void TLinkedRows::Linked(std::ptrdiff_t word) noexcept {
    // Away from the planes' ends, the two words either side of the word can
    // be read as they are.
    if (word < 2 || word + 2 > LastWord) {
        LinkedNearEnds<Log>(word);
        return;
    }
    KeptWord = word;
    LinkedWords<1 << Log>(
        Plane, word, Kept, [](const std::uint64_t* plane, std::ptrdiff_t at) { return plane[at]; },
        std::make_index_sequence<4>{});
    KeptAny = Kept[0] | Kept[1] | Kept[2] | Kept[3];
}

template <int Log>
[[gnu::noinline]] void TLinkedRows::LinkedNearEnds(std::ptrdiff_t word) noexcept {
    KeptWord = word;
    // Words before the first row's and after the last row's read as 0.
    const std::ptrdiff_t last = LastWord;
    LinkedWords<1 << Log>(
        Plane, word, Kept,
        [last](const std::uint64_t* plane, std::ptrdiff_t at) {
            return at >= 0 && at <= last ? plane[at] : std::uint64_t{0};
        },
        std::make_index_sequence<4>{});
    KeptAny = Kept[0] | Kept[1] | Kept[2] | Kept[3];
}

} // namespace Edge
