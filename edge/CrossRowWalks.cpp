#include "CrossRowWalks.h"

#include "Rows.h"
#include "ShortCopy.h"

#include <algorithm>
#include <bit>
#include <hwy/cache_control.h>
#include <limits>
#include <new>
#include <tuple>
#include <utility>

namespace Edge {

namespace {

int FloorDiv64(int value) noexcept {
    return value >> 6;
}

// Offset for lines of column step Step.
template <int Step>
int OffsetOf(int row, int height) noexcept {
    if constexpr (Step < 0)
        return -row;
    else if constexpr (Step > 0)
        return row - (height - 1);
    else
        return 0;
}

// Word w of a row of count words, 0 outside it; Inside: w lies in it.
template <bool Inside>
std::uint64_t WordOf(const std::uint64_t* words, int w, int count) noexcept {
    if constexpr (Inside)
        return words[w];
    else
        return static_cast<unsigned>(w) < static_cast<unsigned>(count) ? words[w] : 0;
}

// Bit j of word w of such a row: its column 64 w + j + Step, for Step -2 to 2,
// or 0 where that lies outside the row; Inside: words w - 1 to w + 1 lie in it.
template <int Step, bool Inside>
std::uint64_t AlongOf(const std::uint64_t* words, int w, int count) noexcept {
    if constexpr (Step > 0)
        return (WordOf<Inside>(words, w, count) >> Step) |
               (WordOf<Inside>(words, w + 1, count) << (64 - Step));
    else if constexpr (Step < 0)
        return (WordOf<Inside>(words, w, count) << -Step) |
               (WordOf<Inside>(words, w - 1, count) >> (64 + Step));
    else
        return WordOf<Inside>(words, w, count);
}

// What the visits need of a word of a row's visited pixels (TWordRow), from
// the pixels a step behind each, one ahead, two ahead and two behind on its
// line; pairs alone on their line with their first pixel among firsts, or
// their second among seconds, are left out.
struct TJoinedWord {
    std::uint64_t Linked;
    std::uint64_t Starts;
    std::uint64_t Longer;
};
inline TJoinedWord JoinWord(std::uint64_t visited, std::uint64_t back, std::uint64_t front,
                            std::uint64_t beyond, std::uint64_t before, std::uint64_t firsts,
                            std::uint64_t seconds) noexcept {
    const std::uint64_t pairs =
        (~back & front & ~beyond & firsts) | (back & ~front & ~before & seconds);
    const std::uint64_t linked = visited & (back | front) & ~pairs;
    const std::uint64_t starts = linked & ~back;
    return {linked, starts, starts & beyond};
}

// The words of a row and the rows around, from the stretch's first word on,
// and masks that leave out the row two ahead and the pairs.
struct TWideSource {
    const std::uint64_t* Here;
    const std::uint64_t* Behind;
    const std::uint64_t* Ahead;
    const std::uint64_t* TwoAhead;
    const std::uint64_t* TwoBehind;
    std::uint64_t FurtherMask;
    std::uint64_t PairsMask;
};

// Words from to to - 1 of a stretch that lie inside the row with the words
// either side, all their columns visited and their pairs in the positive
// area: no checks, so that the loop runs a vector of words at a time. Returns
// the union of the linked words.
template <int Step>
std::uint64_t JoinInside(const TWideSource& in, int from, int to, std::uint64_t* __restrict here,
                         std::uint64_t* __restrict linked, std::uint64_t* __restrict starts,
                         std::uint64_t* __restrict longer) noexcept {
    const std::uint64_t* __restrict row = in.Here;
    const std::uint64_t* __restrict behind = in.Behind;
    const std::uint64_t* __restrict ahead = in.Ahead;
    const std::uint64_t* __restrict twoAhead = in.TwoAhead;
    const std::uint64_t* __restrict twoBehind = in.TwoBehind;
    std::uint64_t any = 0;
    for (int k = from; k < to; ++k) {
        const TJoinedWord joined =
            JoinWord(row[k], AlongOf<-Step, true>(behind, k, 0), AlongOf<Step, true>(ahead, k, 0),
                     AlongOf<2 * Step, true>(twoAhead, k, 0) & in.FurtherMask,
                     AlongOf<-2 * Step, true>(twoBehind, k, 0), in.PairsMask, in.PairsMask);
        here[k] = row[k];
        linked[k] = joined.Linked;
        starts[k] = joined.Starts;
        longer[k] = joined.Longer;
        any |= joined.Linked;
    }
    return any;
}

// The bits K steps of (1, Step) on from each bit of word word of a plane whose
// rows lie 1 << Log bits apart, K from -2 to 2, word i read as at(i): bit b of
// a word lies K steps before the pixel K (Pitch + Step) bits on. Where rows
// are narrower than words, a line that leaves a row at one side comes back at
// the other a row on, which only adds bits.
template <int Log, int Step, int K, typename TAt>
std::uint64_t StepsOn(const TAt& at, std::ptrdiff_t word) noexcept {
    if constexpr (Log == 6) {
        // A row is a word.
        const std::uint64_t row = at(word + K);
        return AlongOf<K * Step, false>(&row, 0, 1);
    } else {
        constexpr int Bits = K * ((1 << Log) + Step);
        return JoinWords(at(word + (Bits >> 6)), at(word + (Bits >> 6) + 1), Bits & 63);
    }
}

} // namespace

template <typename TRun>
void TCrossRowWalks::WithColStep(TRun&& run) const {
    WithValueAmong(ColStep, run, std::integer_sequence<int, -1, 1>{});
}

TCrossRowWalks::TCrossRowWalks(const TThinningPlanes& planes, TRunSuppressor& suppressor, int index)
    : Planes(planes), Suppressor(suppressor), Index(index), ColStep(SuppressionSteps[index].Col),
      RowWords(TEdgeBits::WordsOfRow(planes.Width)), PlaneRows(planes.Edges.Row(index, 0).Word),
      WordRowMask(planes.Edges.Row(index, 0).Mask) {
    const int lines = ColStep == 0 ? Planes.Width : Planes.Width + Planes.Height - 1;
    Groups = (lines + 63) / 64;
    // The groups a row steps, those with columns in it and the one whose
    // lines have just left, are at most (Width - 1) / 64 + 3 neighbours, and
    // the window only moves on: a ring of more entries than that never holds
    // two of them at once.
    // When the picture has no more groups than that, each has its own entry.
    const int window = (Planes.Width - 1) / 64 + 5;
    const auto entries = static_cast<std::size_t>(
        Groups <= window ? Groups : static_cast<int>(std::bit_ceil(static_cast<unsigned>(window))));
    RingMask = Groups <= window ? ~std::size_t{0} : entries - 1;
    // Only groups in the window walk, each with a slot: room for as many
    // slots as entries. The block comes cleared, and its pages cost only as
    // they are first touched, slots as they are first taken.
    Memory = Platform::THugePageBlock::AllocateZeroed(
        2 * sizeof(std::uint64_t) * entries + sizeof(std::int32_t) * (4 + SlotInts) * entries);
    if (!Memory)
        throw std::bad_alloc();
    auto* words = reinterpret_cast<std::uint64_t*>(Memory.Data());
    Walking = words;
    Settled = words + entries;
    auto* ints = reinterpret_cast<std::int32_t*>(words + 2 * entries);
    Owner = {ints, entries};
    EarliestStart = ints + entries;
    Slot = ints + 2 * entries;
    FreeSlots = ints + 3 * entries;
    Held = ints + 4 * entries;
    Survivor = Held + 64;
    Start = Held + 128;
    // No entry has a group yet: Claim sets an entry's state as a group takes it.
    std::ranges::fill(Owner, -1);
    WordVisited = BitRange(1, Planes.Width - 2);
    // Pairs on a line whose pixels both lie in the positive area's columns:
    // the first pixels one column step of ColStep before the second ones.
    const TPositiveArea& positive = Planes.Positive;
    if (RowWords == 1) {
        const int pitch = Planes.Edges.Step(1, 0);
        for (int bit = 0; bit < 64; bit += pitch)
            WordVisitedRows |= WordVisited << bit;
        LastWord = Planes.Edges.Row(index, Planes.Height - 1).Word - PlaneRows;
        PitchLog = std::countr_zero(static_cast<unsigned>(pitch));
        PairFirsts = positive.PairColumns(ColStep, 0);
        PairSeconds = positive.PairColumns(-ColStep, 0);
        for (int bit = 0; bit < 64; bit += pitch) {
            PairFirstsRows |= PairFirsts << bit;
            PairSecondsRows |= PairSeconds << bit;
        }
        // Rows whose rows either side lie in the positive area.
        if (positive.Top + 1 <= positive.Bottom - 1) {
            PairRowsFrom = static_cast<std::ptrdiff_t>(positive.Top + 1) << PitchLog;
            PairRowsTo = static_cast<std::ptrdiff_t>(positive.Bottom) << PitchLog;
        }
        const auto pick = [&]<int Log>() {
            WithColStep([&]<int Step>() { ScanLinked = &ScanLinkedOf<Log, Step>; });
        };
        // Rows 64 bits apart, and any other pitch, take the last.
        WithValueAmong(
            PitchLog, [&]<int Log>() { pick.template operator()<Log == 0 ? 6 : Log>(); },
            std::integer_sequence<int, 2, 3, 4, 5>{});
    }
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t visited = BitRange(1 - 64 * i, Planes.Width - 2 - 64 * i);
        const std::uint64_t firsts = positive.PairColumns(ColStep, i);
        const std::uint64_t seconds = positive.PairColumns(-ColStep, i);
        const auto put = [&](auto& joined) {
            joined.Visited[i] = visited;
            joined.PairFirsts[i] = firsts;
            joined.PairSeconds[i] = seconds;
        };
        if (i < 2)
            put(Joined2);
        if (i < 3)
            put(Joined3);
        put(Joined4);
    }
    WithColStep([&]<int Step>() {
        if (RowWords == 1)
            RowVisit = &VisitWordRowOf<Step>;
        else if (RowWords == 2)
            RowVisit = &VisitJoinedRowOf<2, Step>;
        else if (RowWords == 3)
            RowVisit = &VisitJoinedRowOf<3, Step>;
        else if (RowWords == 4)
            RowVisit = &VisitJoinedRowOf<4, Step>;
        else
            RowVisit = &VisitWideRowOf<Step>;
    });
    // Some 512 bytes past the row two on, the last a row reads, where rows
    // span cache lines: narrower rows are read one after another. Rows of
    // over 4 KiB are read along so long that the processor finds them.
    const int rowBytes = 8 * RowWords;
    FetchAhead = rowBytes >= 64 && rowBytes <= 4096 ? 2 + std::max(2, 512 / rowBytes) : 0;
}

// A group that has left the window behind for good has no walk and no slot,
// and what it had settled lies in rows already done.
void TCrossRowWalks::Claim(int group) noexcept {
    const std::size_t entry = At(group);
    if (Owner[entry] == group)
        return;
    Owner[entry] = group;
    Walking[entry] = 0;
    Settled[entry] = 0;
    EarliestStart[entry] = std::numeric_limits<int>::max();
    Slot[entry] = -1;
}

void TCrossRowWalks::TakeSlot(int group) {
    std::int32_t slot = 0;
    if (FreeCount == 0)
        slot = static_cast<std::int32_t>(SlotCount++);
    else
        slot = FreeSlots[--FreeCount];
    Slot[At(group)] = slot;
}

void TCrossRowWalks::FreeSlotIfIdle(int group) {
    auto& slot = Slot[At(group)];
    if (Walking[At(group)] != 0 || slot < 0)
        return;
    FreeSlots[FreeCount++] = slot;
    slot = -1;
}

void TCrossRowWalks::Finish() {
    if (Planes.Height >= 2)
        StepRow(Planes.Height - 1, false);
    for (const int group : Owner) {
        if (group < 0)
            continue;
        EndWalks(group, Walking[At(group)], false);
        Walking[At(group)] = 0;
        FreeSlotIfIdle(group);
    }
}

void TCrossRowWalks::StepRow(int row, bool visits) {
    WithColStep([&]<int Step>() {
        if (RowWords == 1) {
            // Visited rows go through VisitWordRow: only Finish's row comes here.
            const TBitRow bits = WordRowAt(static_cast<std::size_t>(row) *
                                           static_cast<std::size_t>(Planes.Edges.Step(1, 0)));
            StepWordRowAlong<Step>(row, bits, bits, {bits[0], 0, 0, 0});
        } else if (RowWords == 2) {
            StepJoinedRowAlong<2, Step>(row, visits);
        } else if (RowWords == 3) {
            StepJoinedRowAlong<3, Step>(row, visits);
        } else if (RowWords == 4) {
            StepJoinedRowAlong<4, Step>(row, visits);
        } else {
            StepWideRow<Step>(row, visits, true);
        }
    });
}

// Groups with columns in the row and, while walks go on, the one whose lines
// have just left the picture, on the side they leave it by (left when Step is
// negative, right when positive): it still has walks to end. Every other group
// has nothing set here, no walk and nothing settled: lines enter the picture
// on the other side.
template <int Step>
std::pair<int, int> TCrossRowWalks::SteppedGroups(int offset) const noexcept {
    const int reach = Walks() != 0 ? 1 : 0;
    const int low = std::max(FloorDiv64(-offset) - (Step < 0 ? reach : 0), 0);
    const int high =
        std::min(FloorDiv64(Planes.Width - 1 - offset) + (Step > 0 ? reach : 0), Groups - 1);
    return {low, high};
}

// Inlined into the groups' loops, as StepWalks is.
template <int Step, typename TWindow>
[[gnu::always_inline]] inline void
TCrossRowWalks::StepGroup(int group, int row, int first, const TBitRow& bits,
                          const TBitRow& aheadBits, const TWindow& window) {
    const std::size_t entry = At(group);
    std::uint64_t& walking = Walking[entry];
    const std::uint64_t wasWalking = walking;
    const std::uint64_t linked = window(TPart::Linked);
    // Nothing walks, is settled or is to be visited.
    if ((wasWalking | linked | Settled[entry]) == 0)
        return;
    // The group's lanes of the row, which only walks read: a group with
    // linked pixels has set pixels, one without may have none.
    std::uint64_t here = linked;
    if (wasWalking != 0 || linked == 0) {
        here = window(TPart::Here);
        if ((here | wasWalking) == 0)
            return;
    }
    const std::uint64_t settled = std::exchange(Settled[entry], 0);
    if (wasWalking != 0)
        StepWalks(group, row, first, bits, here, walking);
    // The pixels of lanes that were walking were entries of the walk; the one
    // visit among them that matters was done as it ended. Lanes settled by
    // the row before need no visit either.
    const std::uint64_t idle = ~wasWalking & ~settled;
    const std::uint64_t visited = linked & idle;
    if (visited == 0)
        return;
    const std::uint64_t starts = window(TPart::Starts) & idle;
    if (starts != 0) {
        const std::uint64_t longer = window(TPart::Longer) & idle;
        if (const std::uint64_t lone = starts & ~longer; lone != 0)
            SettleLoneEntries<Step>(group, row, first, lone, bits, aheadBits);
        if (longer != 0) {
            StartWalks(group, row, longer);
            FetchNextKeys(row, first);
        }
    }
    // The rest have something set behind.
    for (std::uint64_t lanes = visited & ~starts; lanes != 0; lanes &= lanes - 1)
        Suppressor.SuppressAt(row, first + std::countr_zero(lanes), Index);
}

// The visits of a row need the rows around only where they meet the row's set
// pixels, and a row of one word is one word of each: what they say of each
// visited pixel is worked out for the row as a whole before any group steps.
// Each group reads and clears its own lines only, so that this is what a group
// would read of the rows around when its turn comes. A pixel k rows on lies
// k Step columns further on its line. Inlined with StepWordRowAlong into the
// loop over the rows: a call for each row costs more than working out the
// rows around.
template <int Step>
[[gnu::always_inline]] inline void TCrossRowWalks::VisitWordRow(int row) {
    const auto pitch = static_cast<std::size_t>(Planes.Edges.Step(1, 0));
    const std::size_t at = static_cast<std::size_t>(row) * pitch;
    const TBitRow bits = WordRowAt(at);
    const TBitRow aheadBits = WordRowAt(at + pitch);
    const std::uint64_t here = bits[0];
    const std::uint64_t behind = WordRowAt(at - pitch)[0];
    const std::uint64_t ahead = aheadBits[0];
    const std::uint64_t visited = here & WordVisited;
    const std::uint64_t back = AlongOf<-Step, false>(&behind, 0, 1);
    const std::uint64_t front = AlongOf<Step, false>(&ahead, 0, 1);
    const std::uint64_t linked = visited & (back | front);
    // No words past the last row.
    const std::uint64_t further = row + 2 < Planes.Height ? WordRowAt(at + 2 * pitch)[0] : 0;
    const std::uint64_t beyond = AlongOf<2 * Step, false>(&further, 0, 1);
    if (!Pending() && (linked == 0 || PairsAloneOnly<Step>(row, linked, back, front, beyond)))
        return;
    SettledAhead = false;
    const std::uint64_t starts = visited & ~back & front;
    const std::uint64_t longer = starts & beyond;
    StepWordRowAlong<Step>(row, bits, aheadBits, {here, linked, starts, longer});
}

void TCrossRowWalks::VisitRows(int from, int to) {
    if (RowWords != 1) {
        for (int row = from; row < to; ++row)
            VisitRow(row);
        return;
    }
    WithColStep([&]<int Step>() { VisitWordRows<Step>(from, to); });
}

// The linked pixels first, a vector of words at a time; then, in the words
// with any, those of pairs alone on their line in the positive area are
// dropped (PairsAloneOnly). Bits past the last row may hold anything, and
// those of a line coming back at a row's other side may be read for the next
// pixel on the line: both only add linked pixels and keep back from dropping
// some.
template <int Log, int Step>
std::uint64_t TCrossRowWalks::ScanLinkedOf(const TCrossRowWalks& walks, std::ptrdiff_t first,
                                           int count, std::uint64_t* linked) noexcept {
    const std::uint64_t* plane = walks.PlaneRows;
    const std::ptrdiff_t last = walks.LastWord;
    const std::uint64_t visited = walks.WordVisitedRows;
    const auto scan = [first, count, visited, linked](const auto& at) {
        std::uint64_t any = 0;
        for (int i = 0; i < count; ++i) {
            const std::ptrdiff_t word = first + i;
            linked[i] = at(word) & visited &
                        (StepsOn<Log, Step, -1>(at, word) | StepsOn<Log, Step, 1>(at, word));
            any |= linked[i];
        }
        return any;
    };
    const auto drop = [&walks, first, count, linked](const auto& at, std::uint64_t any) {
        const std::ptrdiff_t pairsFrom = walks.PairRowsFrom;
        const std::ptrdiff_t pairsTo = walks.PairRowsTo;
        if (any == 0 || 64 * first >= pairsTo || 64 * (first + count) <= pairsFrom)
            return any;
        const std::uint64_t pairFirsts = walks.PairFirstsRows;
        const std::uint64_t pairSeconds = walks.PairSecondsRows;
        any = 0;
        const auto dropAt = [&](int i) {
            if (linked[i] == 0)
                return;
            const std::ptrdiff_t word = first + i;
            // The word's bits in rows whose pairs may be dropped.
            std::uint64_t rows = ~std::uint64_t{0};
            if (64 * word < pairsFrom || 64 * (word + 1) > pairsTo) {
                const auto clip = [](std::ptrdiff_t bit) {
                    return static_cast<int>(std::clamp<std::ptrdiff_t>(bit, -1, 64));
                };
                rows = BitRange(clip(pairsFrom - 64 * word), clip(pairsTo - 64 * word) - 1);
            }
            const std::uint64_t back = StepsOn<Log, Step, -1>(at, word);
            const std::uint64_t front = StepsOn<Log, Step, 1>(at, word);
            const std::uint64_t firsts =
                ~back & front & ~StepsOn<Log, Step, 2>(at, word) & pairFirsts;
            const std::uint64_t seconds =
                back & ~front & ~StepsOn<Log, Step, -2>(at, word) & pairSeconds;
            linked[i] &= ~((firsts | seconds) & rows);
            any |= linked[i];
        };
        // Four words at a time past those without any.
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            if ((linked[i] | linked[i + 1] | linked[i + 2] | linked[i + 3]) == 0)
                continue;
            for (int k = i; k < i + 4; ++k)
                dropAt(k);
        }
        for (; i < count; ++i)
            dropAt(i);
        return any;
    };
    // Words before the first row's and after the last row's read as 0.
    if (first >= 2 && first + count + 1 <= last) {
        const auto at = [plane](std::ptrdiff_t i) { return plane[i]; };
        return drop(at, scan(at));
    }
    const auto at = [plane, last](std::ptrdiff_t i) {
        return i >= 0 && i <= last ? plane[i] : std::uint64_t{0};
    };
    return drop(at, scan(at));
}

// Pairs of set pixels alone on their line: the visit at the first keeps the
// second and the one at the second keeps the first where their magnitudes are
// above 0, and then they change nothing either. Their magnitudes are read
// only outside the positive area.
template <int Step>
bool TCrossRowWalks::PairsAloneOnly(int row, std::uint64_t linked, std::uint64_t back,
                                    std::uint64_t front, std::uint64_t beyond) const noexcept {
    const std::uint64_t before =
        row >= 2 ? WordRowAt(static_cast<std::size_t>(row - 2) *
                             static_cast<std::size_t>(Planes.Edges.Step(1, 0)))[0]
                 : 0;
    std::uint64_t firsts = linked & ~back & front & ~beyond;
    std::uint64_t seconds = linked & back & ~front & ~AlongOf<-2 * Step, false>(&before, 0, 1);
    if ((linked & ~(firsts | seconds)) != 0)
        return false;
    const TPositiveArea& positive = Planes.Positive;
    if (positive.HoldsRow(row - 1) && positive.HoldsRow(row + 1)) {
        firsts &= ~PairFirsts;
        seconds &= ~PairSeconds;
    }
    const std::uint16_t* keys = Planes.KeyRow(row);
    const std::uint16_t* aheadKeys = Planes.KeyRow(row + 1) + Step;
    const std::uint16_t* behindKeys = Planes.KeyRow(row - 1) - Step;
    for (; firsts != 0; firsts &= firsts - 1) {
        const int col = std::countr_zero(firsts);
        if (keys[col] == 0 || aheadKeys[col] == 0)
            return false;
    }
    for (; seconds != 0; seconds &= seconds - 1) {
        const int col = std::countr_zero(seconds);
        if (keys[col] == 0 || behindKeys[col] == 0)
            return false;
    }
    return true;
}

// A row without a linked pixel of the code, while nothing is pending, changes
// nothing, nor does one whose linked pixels are all pairs that change nothing.
// Such rows are found in what the words of rows held when they were read:
// nothing is pending then, so from then on pixels are only cleared or, as a
// walk or a run ends, set again where they were set then. Every pixel linked
// later was linked then, and a pair alone on its line then is alone later or
// no longer linked.
template <int Step>
void TCrossRowWalks::VisitWordRows(int from, int to) {
    const int log = PitchLog;
    const std::ptrdiff_t endBit = static_cast<std::ptrdiff_t>(to) << log;
    std::uint64_t linked[ScanWords];
    // The first word of those in linked, none yet, how many, and whether any
    // holds a linked pixel.
    std::ptrdiff_t scanned = -ScanWords;
    int count = 0;
    std::uint64_t any = 0;
    for (int row = from; row < to; ++row) {
        if (!Pending()) {
            // The first linked pixel from the row on.
            std::ptrdiff_t bit = static_cast<std::ptrdiff_t>(row) << log;
            for (;;) {
                if ((bit >> 6) >= scanned + count) {
                    if (bit >= endBit)
                        return;
                    scanned = bit >> 6;
                    count = static_cast<int>(
                        std::min<std::ptrdiff_t>(ScanWords, ((endBit + 63) >> 6) - scanned));
                    any = ScanLinked(*this, scanned, count, linked);
                }
                auto i = static_cast<int>((bit >> 6) - scanned);
                if (const std::uint64_t rest = linked[i] >> (bit & 63); rest != 0) {
                    bit += std::countr_zero(rest);
                    break;
                }
                if (any != 0) {
                    while (++i < count && linked[i] == 0) {
                    }
                    if (i < count) {
                        bit = 64 * (scanned + i) + std::countr_zero(linked[i]);
                        break;
                    }
                }
                bit = 64 * (scanned + count);
            }
            row = static_cast<int>(bit >> log);
            if (row >= to)
                return;
        }
        VisitWordRow<Step>(row);
    }
}

// StepRow for such rows, from the visits' view of the rows around, which
// VisitWordRow has worked out.
template <int Step>
[[gnu::always_inline]] inline void TCrossRowWalks::StepWordRowAlong(int row, const TBitRow& bits,
                                                                    const TBitRow& aheadBits,
                                                                    const TWordRow& words) {
    const int offset = OffsetOf<Step>(row, Planes.Height);
    // ColStep 0 has just one group.
    int low = 0;
    int high = 0;
    if constexpr (Step != 0)
        std::tie(low, high) = SteppedGroups<Step>(offset);
    ClaimGroups(low, high);
    for (int group = low; group <= high; ++group) {
        const int first = 64 * group + offset;
        // The group's lanes of a word of the row's columns.
        const auto window = [first, &words](TPart part) -> std::uint64_t {
            const std::uint64_t word = words.Of(part);
            if constexpr (Step == 0)
                return word;
            if (first <= -64 || first >= 64)
                return 0;
            return first >= 0 ? word >> first : word << -first;
        };
        StepGroup<Step>(group, row, first, bits, aheadBits, window);
    }
}

template <int Words>
TCrossRowWalks::TJoinedRows<Words>& TCrossRowWalks::Joined() noexcept {
    if constexpr (Words == 2)
        return Joined2;
    else if constexpr (Words == 3)
        return Joined3;
    else
        return Joined4;
}

// The visits need the rows around only where they meet the row's set pixels:
// what those say of each visited pixel is worked out for the row as a whole
// before any group steps. Each group reads and clears its own lines only, so
// that this is what a group would read of the rows around when its turn
// comes. A pixel k rows on lies k Step columns further on its line.
template <int Words, int Step>
void TCrossRowWalks::VisitJoinedRow(int row) {
    TJoinedRows<Words>& rows = Joined<Words>();
    const std::uint64_t* words = PlaneRows + static_cast<std::ptrdiff_t>(row) * Words;
    const std::uint64_t* behind = words - Words;
    const std::uint64_t* ahead = words + Words;
    std::uint64_t visited[Words];
    std::uint64_t back[Words];
    std::uint64_t front[Words];
    std::uint64_t linked[Words];
    std::uint64_t any = 0;
    // All read before any is written: for all the compiler knows, a word
    // written could be one of the plane's.
    for (int i = 0; i < Words; ++i) {
        visited[i] = words[i] & rows.Visited[i];
        back[i] = AlongOf<-Step, false>(behind, i, Words);
        front[i] = AlongOf<Step, false>(ahead, i, Words);
        linked[i] = visited[i] & (back[i] | front[i]);
    }
    // Of a pair of set pixels alone on its line, both in the positive area,
    // the visit at either gathers the other alone, whose magnitude is above
    // 0, and changes nothing: neither is visited.
    if (row >= 2 && row + 2 < Planes.Height && Planes.Positive.HoldsRow(row - 1) &&
        Planes.Positive.HoldsRow(row + 1)) {
        const std::uint64_t* before = words - 2 * Words;
        const std::uint64_t* further = words + 2 * Words;
        for (int i = 0; i < Words; ++i) {
            const std::uint64_t firsts = ~back[i] & front[i] &
                                         ~AlongOf<2 * Step, false>(further, i, Words) &
                                         rows.PairFirsts[i];
            const std::uint64_t seconds = back[i] & ~front[i] &
                                          ~AlongOf<-2 * Step, false>(before, i, Words) &
                                          rows.PairSeconds[i];
            linked[i] &= ~(firsts | seconds);
        }
    }
    for (int i = 0; i < Words; ++i) {
        rows.Linked.Put(i, linked[i]);
        any |= linked[i];
    }
    if (any == 0 && !Pending())
        return;
    for (int i = 0; i < Words; ++i)
        rows.Starts.Put(i, linked[i] & ~back[i]);
    SettledAhead = false;
    StepJoinedRowAlong<Words, Step>(row, true);
}

// StepRow for such rows, from the visits' view of the rows around, which
// VisitJoinedRow has worked out.
template <int Words, int Step>
void TCrossRowWalks::StepJoinedRowAlong(int row, bool visits) {
    TJoinedRows<Words>& rows = Joined<Words>();
    std::uint64_t* const words = PlaneRows + static_cast<std::ptrdiff_t>(row) * Words;
    constexpr std::uint64_t AllBits = ~std::uint64_t{0};
    if (!visits) {
        for (int i = 0; i < Words; ++i)
            rows.Linked.Put(i, 0);
    } else if (row + 2 < Planes.Height) {
        const std::uint64_t* further = words + 2 * Words;
        for (int i = 0; i < Words; ++i)
            rows.Longer.Put(i, rows.Starts.Word(i) & AlongOf<2 * Step, false>(further, i, Words));
    } else {
        // No words past the last row.
        for (int i = 0; i < Words; ++i)
            rows.Longer.Put(i, 0);
    }
    rows.Here.Read(words);
    const TBitRow bits{words, 0, AllBits, Words};
    const int offset = OffsetOf<Step>(row, Planes.Height);
    const auto [low, high] = SteppedGroups<Step>(offset);
    ClaimGroups(low, high);
    const TGroupWindows at(offset);
    const TBitRow aheadBits{words + Words, 0, AllBits, Words};
    for (int group = low; group <= high; ++group) {
        const auto window = [&, group](TPart part) {
            const TPaddedRowWindow<Words>& joined = rows.Of(part);
            if constexpr (Step == 0)
                return joined.Word(group);
            else
                return joined(at, group);
        };
        StepGroup<Step>(group, row, 64 * group + offset, bits, aheadBits, window);
    }
}

template <int Step>
void TCrossRowWalks::StepWideRow(int row, bool visits, bool pending) {
    if (FetchAhead > 0)
        FetchRow(row + FetchAhead);
    std::uint64_t* const words = PlaneRows + static_cast<std::ptrdiff_t>(row) * RowWords;
    constexpr std::uint64_t AllBits = ~std::uint64_t{0};
    const TBitRow bits{words, 0, AllBits, RowWords};
    const TBitRow aheadBits{words + RowWords, 0, AllBits, RowWords};
    const int offset = OffsetOf<Step>(row, Planes.Height);
    const auto [low, high] = SteppedGroups<Step>(offset);
    ClaimGroups(low, high);
    const TGroupWindows at(offset);
    const TPositiveArea& positive = Planes.Positive;
    // Of a pair of set pixels alone on its line, both in the positive area,
    // the visit at either gathers the other alone, whose magnitude is above
    // 0, and changes nothing: neither is visited.
    const bool pairs = visits && row >= 2 && row + 2 < Planes.Height &&
                       positive.HoldsRow(row - 1) && positive.HoldsRow(row + 1);
    for (int from = low; from <= high; from += WideGroups) {
        const int to = std::min(from + WideGroups - 1, high);
        // The words of the stretch's windows.
        const int first = at.Word + from;
        const int count = to - from + 2;
        const std::uint64_t any = JoinWideWords<Step>(row, visits, pairs, first, count);
        // Nothing walks, is settled or is to be visited.
        if (any == 0 && !pending)
            continue;
        for (int group = from; group <= to; ++group) {
            const int k = group - from;
            const auto window = [&, k](TPart part) {
                const std::uint64_t* joined = Wide.Of(part);
                if constexpr (Step == 0)
                    return joined[k];
                else
                    return JoinWords(joined[k], joined[k + 1], at.Shift);
            };
            StepGroup<Step>(group, row, 64 * group + offset, bits, aheadBits, window);
        }
    }
}

// As VisitJoinedRow works out a row of 2 to 4 words, for the words from first
// on. Only visited rows have rows around, and only rows from 2 on a row two
// before. Words that lie inside the row with the words either side, all of
// whose columns are visited and, with pairs, whose pairs lie in the positive
// area, are worked out without a check.
template <int Step>
std::uint64_t TCrossRowWalks::JoinWideWords(int row, bool visits, bool pairs, int first,
                                            int count) noexcept {
    const int words = RowWords;
    const std::uint64_t* const here = PlaneRows + static_cast<std::ptrdiff_t>(row) * words;
    if (!visits) {
        for (int k = 0; k < count; ++k) {
            Wide.Here[k] = WordOf<false>(here, first + k, words);
            Wide.Linked[k] = 0;
        }
        return 0;
    }
    const std::uint64_t* const behind = here - words;
    const std::uint64_t* const ahead = here + words;
    // No words past the last row: a row read in its place counts for none.
    const bool further = row + 2 < Planes.Height;
    const std::uint64_t* const twoAhead = further ? here + 2 * words : here;
    const std::uint64_t* const twoBehind = pairs ? here - 2 * words : here;
    const std::uint64_t furtherMask = further ? ~std::uint64_t{0} : 0;
    const std::uint64_t pairsMask = pairs ? ~std::uint64_t{0} : 0;
    const TPositiveArea& positive = Planes.Positive;
    const int width = Planes.Width;
    std::uint64_t any = 0;
    // Words by the row's ends and the positive area's sides.
    const auto joinChecked = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            const int w = first + k;
            const std::uint64_t word = WordOf<false>(here, w, words);
            const TJoinedWord joined = JoinWord(
                word & BitRange(1 - 64 * w, width - 2 - 64 * w),
                AlongOf<-Step, false>(behind, w, words), AlongOf<Step, false>(ahead, w, words),
                AlongOf<2 * Step, false>(twoAhead, w, words) & furtherMask,
                AlongOf<-2 * Step, false>(twoBehind, w, words),
                positive.PairColumns(Step, w) & pairsMask,
                positive.PairColumns(-Step, w) & pairsMask);
            Wide.Here[k] = word;
            Wide.Linked[k] = joined.Linked;
            Wide.Starts[k] = joined.Starts;
            Wide.Longer[k] = joined.Longer;
            any |= joined.Linked;
        }
    };
    // The words inside, from 1 to words - 2 and, with pairs, from the first
    // whose columns all lie a column or more inside the area's to the last.
    int low = 1;
    int high = words - 2;
    if (pairs) {
        low = std::max(low, (positive.Left + 64) / 64);
        high = std::min(high, positive.Right / 64 - 1);
    }
    const int from = std::clamp(low - first, 0, count);
    const int to = std::clamp(high + 1 - first, from, count);
    joinChecked(0, from);
    any |= JoinInside<Step>({here + first, behind + first, ahead + first, twoAhead + first,
                             twoBehind + first, furtherMask, pairsMask},
                            from, to, Wide.Here, Wide.Linked, Wide.Starts, Wide.Longer);
    joinChecked(to, count);
    return any;
}

// Groups the row before stepped still hold their entries: between two rows
// only the groups of one window, fewer than the entries, claim any.
void TCrossRowWalks::ClaimNewGroups(int low, int high) noexcept {
    for (int group = low; group <= std::min(high, ClaimedLow - 1); ++group)
        Claim(group);
    for (int group = std::max(low, ClaimedHigh + 1); group <= high; ++group)
        Claim(group);
}

// Inlined into the groups' loops: out of line, its call costs every group of
// the loop more than the walks cost.
[[gnu::always_inline]] inline void TCrossRowWalks::StepWalks(int group, int row, int first,
                                                             const TBitRow& bits,
                                                             std::uint64_t here,
                                                             std::uint64_t& walking) {
    const std::uint64_t wasWalking = walking;
    if (const std::uint64_t ended = wasWalking & ~here; ended != 0) {
        EndWalks(group, ended, false);
        walking &= ~ended;
        FreeSlotIfIdle(group);
    }
    if (const std::uint64_t gathered = wasWalking & here; gathered != 0) {
        Offer(group, row, first, gathered);
        ClearWindow(bits, row, first, gathered);
        if (const std::uint64_t full = LanesAtLimit(group, row, gathered); full != 0) {
            walking &= ~full;
            EndWalks(group, full, true);
            FreeSlotIfIdle(group);
        }
        if (walking != 0)
            FetchNextKeys(row, first);
    }
}

// Lines from the first of the row's bits to the last.
void TCrossRowWalks::FetchRow(int row) const noexcept {
    if (row >= Planes.Height)
        return;
    const TBitRow bits = Planes.Edges.Row(Index, row);
    const auto* begin = reinterpret_cast<const char*>(bits.Word);
    const auto* last = reinterpret_cast<const char*>(bits.Word + bits.Count) - 1;
    for (const char* line = begin; line < last; line += 64)
        hwy::Prefetch(line);
    hwy::Prefetch(last);
}

// The 64 keys span two or three cache lines.
void TCrossRowWalks::FetchNextKeys(int row, int first) const noexcept {
    const int next = row + 1;
    if (next >= Planes.Height)
        return;
    const std::uint16_t* keys = Planes.KeyRow(next);
    const int from = std::max(first + ColStep, 0);
    const int to = std::min(first + ColStep + 63, Planes.Width - 1);
    if (from > to)
        return;
    hwy::Prefetch(keys + from);
    hwy::Prefetch(keys + (from + to) / 2);
    hwy::Prefetch(keys + to);
}

void TCrossRowWalks::StartWalks(int group, int row, std::uint64_t lanes) {
    auto& walking = Walking[At(group)];
    auto& earliest = EarliestStart[At(group)];
    if (walking == 0) {
        earliest = row;
        TakeSlot(group);
    }
    walking |= lanes;
    const std::size_t base = Base(group);
    for (; lanes != 0; lanes &= lanes - 1) {
        const auto line = base + static_cast<std::size_t>(std::countr_zero(lanes));
        Held[line] = TSelection{}.Held;
        Survivor[line] = TSelection{}.Survivor;
        Start[line] = row;
    }
}

void TCrossRowWalks::Offer(int group, int row, int first, std::uint64_t lanes) noexcept {
    std::uint16_t edge[64];
    Rows::OfferKeys(Keys(row, first, edge), lanes, Held + Base(group), Survivor + Base(group), row);
}

// Lanes whose walk has just gathered its last allowed entry.
std::uint64_t TCrossRowWalks::LanesAtLimit(int group, int row, std::uint64_t lanes) noexcept {
    auto& earliest = EarliestStart[At(group)];
    if (row - earliest < RunBufferSize)
        return 0;
    const std::size_t base = Base(group);
    std::uint64_t full = 0;
    int next = std::numeric_limits<int>::max();
    for (std::uint64_t walking = Walking[At(group)]; walking != 0; walking &= walking - 1) {
        const int c = std::countr_zero(walking);
        const int start = Start[base + static_cast<std::size_t>(c)];
        if (row - start >= RunBufferSize && ((lanes >> c) & 1) != 0)
            full |= std::uint64_t{1} << c;
        else
            next = std::min(next, start);
    }
    earliest = next;
    return full;
}

void TCrossRowWalks::EndWalks(int group, std::uint64_t lanes, bool atLimit) {
    const std::size_t base = Base(group);
    for (; lanes != 0; lanes &= lanes - 1) {
        const int c = std::countr_zero(lanes);
        const int survivor = Survivor[base + static_cast<std::size_t>(c)];
        const int start = Start[base + static_cast<std::size_t>(c)];
        if (survivor < 0)
            continue;
        const int col = First(group, survivor) + c;
        Suppressor.SetPixel(Index, survivor, col);
        if (!Visited(survivor, col))
            continue;
        if (atLimit) {
            // The rest of the line ahead was not gathered: the survivor's
            // visit may gather it.
            Suppressor.SuppressAt(survivor, col, Index);
        } else if (survivor == start + 1) {
            const int startCol = First(group, start) + c;
            if (Planes.KeyRow(start)[startCol] == 0)
                Suppressor.ClearPixel(Index, start, startCol);
        }
    }
}

// Visits whose walk ahead gathers one entry, which stays exactly when its
// magnitude is above 0; so does the start, which is all its visit gathers
// (ThinRuns.h). Nothing else on the line is touched.
template <int Step>
[[gnu::always_inline]] inline void
TCrossRowWalks::SettleLoneEntries(int group, int row, int first, std::uint64_t lanes,
                                  const TBitRow& bits, const TBitRow& aheadBits) noexcept {
    const int next = row + 1;
    const int nextFirst = first + Step;
    const std::uint64_t kept = Positive(next, nextFirst, lanes);
    if (lanes & ~kept)
        ClearWindow(aheadBits, next, nextFirst, lanes & ~kept);
    if (next > Planes.Height - 2)
        return;
    const std::uint64_t visitedNext = kept & VisitedLanes(nextFirst);
    if (visitedNext == 0)
        return;
    if (const std::uint64_t dropped = visitedNext & ~Positive(row, first, visitedNext);
        dropped != 0)
        ClearWindow(bits, row, first, dropped);
    Settled[At(group)] |= visitedNext;
    SettledAhead = true;
}

std::uint64_t TCrossRowWalks::PositiveKeys(int row, int first, std::uint64_t lanes) const noexcept {
    std::uint16_t edge[64];
    return Rows::PositiveKeys(Keys(row, first, edge), lanes);
}

void TCrossRowWalks::ClearWindow(const TBitRow& bits, int row, int first,
                                 std::uint64_t lanes) noexcept {
    const int q = FloorDiv64(first);
    const int shift = first & 63;
    // Lanes hold set bits only where the row has columns.
    if (const std::uint64_t low = lanes << shift; low != 0)
        bits.Clear(q, low);
    if (shift != 0) {
        if (const std::uint64_t high = lanes >> (64 - shift); high != 0)
            bits.Clear(q + 1, high);
    }
    if (Planes.EdgePlane != nullptr) {
        for (; lanes != 0; lanes &= lanes - 1)
            Planes.EdgePlane[row][first + std::countr_zero(lanes)] = 0;
    }
}

const std::uint16_t* TCrossRowWalks::Keys(int row, int first,
                                          std::uint16_t (&edge)[64]) const noexcept {
    const int width = Planes.Width;
    const std::uint16_t* keys = Planes.KeyRow(row);
    if (first >= 0 && first + 64 <= width)
        return keys + first;
    // Lanes outside the row are never active; their cells only need to exist.
    const int from = std::max(first, 0);
    const int to = std::min(first + 64, width);
    std::ranges::fill(edge, std::uint16_t{0});
    if (from < to)
        std::copy(keys + from, keys + to, edge + (from - first));
    return edge;
}

} // namespace Edge
