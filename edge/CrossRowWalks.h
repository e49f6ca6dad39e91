// Thinning's visits for a code whose lines cross the rows (0, 45 or 135), 64
// lines at a time (ThinRuns.h).
#pragma once

#include "HugePageBlock.h"
#include "RowWindow.h"
#include "RunSuppressor.h"
#include "ThinRuns.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace Edge {

// A visit that starts a stretch walks ahead only; its walk is taken one row at
// a time as the scan comes down, in every lane at once. Each row's magnitudes
// are offered to the lanes' selections and the gathered pixels cleared at
// once; the survivor is set again when the walk ends. A walk that can gather
// one entry only is settled as it starts, a row's worth at a time. Any other
// visit, with something set behind it, is left to the TRunSuppressor once the
// walks of its line have ended.
class TCrossRowWalks {
public:
    TCrossRowWalks(const TThinningPlanes& planes, TRunSuppressor& suppressor, int index);

    // Does the visits of a row, 1 to Height - 2, in the order the scan does.
    void VisitRow(int row) { RowVisit(*this, row); }
    // Does the visits of rows from to to - 1, as VisitRow does one by one. Rows
    // of one word without a linked pixel of this code are passed over while
    // nothing is pending, found in the linked pixels of ScanWords words of
    // rows read at once: rows from to to - 1 that span as many words, aligned
    // to them, are read once.
    void VisitRows(int from, int to);
    static constexpr int ScanWords = 64;
    // After the last visited row: walks still going gather the last row too.
    void Finish();
    // Whether any walk goes on or any lane of the next row is settled: while
    // neither, a row without linked pixels of this code changes nothing
    // (ThinRuns.cpp).
    bool Pending() const noexcept { return Walks() != 0 || SettledAhead; }

private:
    // Steps every group of lanes with columns in the row: walks gather the
    // row or end before it, and the row's own visits are made, unless visits
    // is false.
    void StepRow(int row, bool visits);
    // Asks for the bits of a row ahead: the rows a visit reads past its own
    // are read first a few words at a time, where visits start walks, too
    // sparsely for the processor to fetch them unasked.
    void FetchRow(int row) const noexcept;

    // Asks for the keys that walks of a group, from column first on in a row,
    // gather in the next row if they go on: on rows of kilobytes, walks
    // gather too few keys for the processor to see where the next lie.
    void FetchNextKeys(int row, int first) const noexcept;

    // The groups a row steps, low to high, for lines of column step Step:
    // their lanes' columns in the row start at 64 group + offset.
    template <int Step>
    std::pair<int, int> SteppedGroups(int offset) const noexcept;

    // What a group reads of what the visits need of a row, worked out for
    // the row or a stretch of it before any group steps (TWordRow).
    enum class TPart { Here, Linked, Starts, Longer };
    template <typename TRows>
    static const auto& Part(const TRows& rows, TPart part) noexcept {
        switch (part) {
        case TPart::Here:
            return rows.Here;
        case TPart::Linked:
            return rows.Linked;
        case TPart::Starts:
            return rows.Starts;
        default:
            return rows.Longer;
        }
    }
    // A group's step of a row, for lines of column step Step: walks gather
    // the row or end before it, and the row's own visits are made. window(p)
    // is the group's lanes of part p, read only as needed; bits and aheadBits
    // are the row's bits and the next row's.
    template <int Step, typename TWindow>
    void StepGroup(int group, int row, int first, const TBitRow& bits, const TBitRow& aheadBits,
                   const TWindow& window);

    // Rows of one word share words with the rows around, row y at bit
    // y Pitch of the code's plane (EdgeBits.h). What the rows around say of
    // each pixel of the row is worked out for the whole row at once, as words
    // of the row's columns; a group's lanes are those shifted by its first
    // column. ColStep 0 has one group, the diagonals at most two with columns
    // in the row.
    struct TWordRow {
        std::uint64_t Here;   // the row as it was before any group stepped
        std::uint64_t Linked; // its visited pixels that are linked
        std::uint64_t Starts; // of those, the ones with nothing set behind
        std::uint64_t Longer; // of those, the ones with a second set pixel ahead
        std::uint64_t Of(TPart part) const noexcept { return Part(*this, part); }
    };
    // The row of the code's plane starting at bit at.
    TBitRow WordRowAt(std::size_t at) const noexcept {
        return {PlaneRows + (at >> 6), static_cast<int>(at & 63), WordRowMask, 1};
    }
    // The visits of such a row, for lines of column step Step: a row without
    // a linked pixel is passed over while nothing is pending.
    template <int Step>
    void VisitWordRow(int row);
    // VisitRows for such rows.
    template <int Step>
    void VisitWordRows(int from, int to);
    // Whether the linked pixels of such a row, with back, front and beyond
    // the pixels one step behind, one ahead and two ahead of each, are all
    // pairs that change nothing. Out of line: walks along the lines, many rows
    // long, go through VisitWordRow without it.
    template <int Step>
    [[gnu::noinline]] bool PairsAloneOnly(int row, std::uint64_t linked, std::uint64_t back,
                                          std::uint64_t front, std::uint64_t beyond) const noexcept;
    // The bits of count words, at most 64, of the code's plane from word first
    // on that are visited pixels a visit at which can change anything, in any
    // of their rows, into linked, more of them at times, never fewer; returns
    // their union. For rows 1 << Log bits apart and lines of column step
    // Step, chosen as the code's ScanLinked.
    template <int Log, int Step>
    static std::uint64_t ScanLinkedOf(const TCrossRowWalks& walks, std::ptrdiff_t first, int count,
                                      std::uint64_t* linked) noexcept;
    using TScanLinked = std::uint64_t (*)(const TCrossRowWalks& walks, std::ptrdiff_t first,
                                          int count, std::uint64_t* linked) noexcept;
    template <int Step>
    static void VisitWordRowOf(TCrossRowWalks& walks, int row) {
        walks.VisitWordRow<Step>(row);
    }
    // The groups of such a row stepped, for Step or the code's column step;
    // aheadBits is the next row, read only where the row has starts.
    template <int Step>
    void StepWordRowAlong(int row, const TBitRow& bits, const TBitRow& aheadBits,
                          const TWordRow& words);

    // Rows of Words words, 2 to 4, are taken whole: what the rows around say
    // of each pixel of the row is worked out for all its columns at once, as
    // rows of bits of their own, and each group reads its lanes of those.
    template <int Words>
    struct TJoinedRows {
        TPaddedRowWindow<Words> Here;   // the row as it was before any group stepped
        TPaddedRowWindow<Words> Linked; // its visited pixels that are linked
        TPaddedRowWindow<Words> Starts; // of those, the ones with nothing set behind
        TPaddedRowWindow<Words> Longer; // of those, the ones with a second set pixel ahead
        std::uint64_t Visited[Words];   // columns 1 to Width - 2
        // The columns whose pixel and the one a step ahead, or behind, lie
        // in the positive area's columns.
        std::uint64_t PairFirsts[Words];
        std::uint64_t PairSeconds[Words];
        const TPaddedRowWindow<Words>& Of(TPart part) const noexcept { return Part(*this, part); }
    };
    // Those kept for rows of Words words.
    template <int Words>
    TJoinedRows<Words>& Joined() noexcept;
    // The visits of such a row, for lines of column step Step: pairs alone on
    // their line in the positive area are not visited, and a row without
    // another linked pixel is passed over while nothing is pending, as
    // ThinRuns passes over those of narrower pictures.
    template <int Words, int Step>
    void VisitJoinedRow(int row);
    // VisitJoinedRow as a plain function, chosen once for the code's column
    // step and the row's words, as are those for rows of other widths:
    // VisitRow calls it for every row.
    using TVisit = void (*)(TCrossRowWalks& walks, int row);
    template <int Words, int Step>
    static void VisitJoinedRowOf(TCrossRowWalks& walks, int row) {
        walks.VisitJoinedRow<Words, Step>(row);
    }
    // Rows of more words are worked out in the same way a stretch of
    // WideGroups groups at a time, for the words of their windows only, just
    // before the stretch's groups step: each group reads and clears its own
    // lines only, so the groups of a stretch change nothing that the next
    // stretch reads. Word k of a part is word First + k of the row, 0 outside
    // the row.
    static constexpr int WideGroups = 64;
    struct TWideRows {
        std::uint64_t Here[WideGroups + 1];
        std::uint64_t Linked[WideGroups + 1];
        std::uint64_t Starts[WideGroups + 1];
        std::uint64_t Longer[WideGroups + 1];
        const std::uint64_t* Of(TPart part) const noexcept { return Part(*this, part); }
    };
    // StepRow for such rows, for lines of column step Step. pending: whether
    // anything was pending (Pending) as the row began.
    template <int Step>
    void StepWideRow(int row, bool visits, bool pending);
    template <int Step>
    static void VisitWideRowOf(TCrossRowWalks& walks, int row) {
        const bool pending = walks.Pending();
        walks.SettledAhead = false;
        walks.StepWideRow<Step>(row, true, pending);
    }
    // Works out words first to first + count - 1 of the row into Wide and
    // returns the union of the linked ones. pairs: whether pairs alone on
    // their line in the positive area are left out.
    template <int Step>
    std::uint64_t JoinWideWords(int row, bool visits, bool pairs, int first, int count) noexcept;

    // StepRow for such rows, for lines of column step Step.
    template <int Words, int Step>
    void StepJoinedRowAlong(int row, bool visits);
    // The groups low to high take their entries (Claim), but those the row
    // before stepped, which hold theirs.
    void ClaimGroups(int low, int high) noexcept {
        if (low < ClaimedLow || high > ClaimedHigh)
            ClaimNewGroups(low, high);
        ClaimedLow = low;
        ClaimedHigh = high;
    }
    void ClaimNewGroups(int low, int high) noexcept;
    // A group's walks going into the row, walking, gather it or end before it;
    // here is the group's window of the row.
    void StepWalks(int group, int row, int first, const TBitRow& bits, std::uint64_t here,
                   std::uint64_t& walking);

    // A walk's life: it starts at a visit, offers each row's key to its
    // lane's selection, and ends before a clear pixel or at the run's limit,
    // setting its survivor again.
    void StartWalks(int group, int row, std::uint64_t lanes);
    void Offer(int group, int row, int first, std::uint64_t lanes) noexcept;
    std::uint64_t LanesAtLimit(int group, int row, std::uint64_t lanes) noexcept;
    void EndWalks(int group, std::uint64_t lanes, bool atLimit);
    // Visits at lanes whose walk ahead can gather one entry only, settled as
    // they start; for lines of column step Step, the group's lanes from
    // column first on of the row. bits and aheadBits are the row's bits and
    // the next row's.
    template <int Step>
    void SettleLoneEntries(int group, int row, int first, std::uint64_t lanes, const TBitRow& bits,
                           const TBitRow& aheadBits) noexcept;
    // The lanes of lanes, one at least, whose pixel in row has a magnitude
    // above 0: read from the keys only outside the area known to be positive.
    std::uint64_t Positive(int row, int first, std::uint64_t lanes) const noexcept {
        const TPositiveArea& positive = Planes.Positive;
        // The lanes from the first to the last lie in the area.
        if (positive.HoldsRow(row) && first + std::countr_zero(lanes) >= positive.Left &&
            first + 63 - std::countl_zero(lanes) <= positive.Right)
            return lanes;
        return PositiveKeys(row, first, lanes);
    }
    std::uint64_t PositiveKeys(int row, int first, std::uint64_t lanes) const noexcept;

    // Groups with walks going: each holds a slot.
    std::size_t Walks() const noexcept { return SlotCount - FreeCount; }
    void TakeSlot(int group);
    void FreeSlotIfIdle(int group);
    std::size_t Base(int group) const noexcept {
        return SlotInts * static_cast<std::size_t>(Slot[At(group)]);
    }
    // The state of a group lies in a ring of entries, At(group), which Claim
    // gives the group before a row steps it.
    std::size_t At(int group) const noexcept { return static_cast<std::size_t>(group) & RingMask; }
    void Claim(int group) noexcept;

    // Calls run.template operator()<Step>() with the code's column step.
    template <typename TRun>
    void WithColStep(TRun&& run) const;

    // Column of lane 0 of a group of lines in a row.
    int First(int group, int row) const noexcept { return 64 * group + Offset(row); }
    int Offset(int row) const noexcept {
        if (ColStep == 0)
            return 0;
        return ColStep < 0 ? -row : row - (Planes.Height - 1);
    }
    // The clearing of the bits of a row from column first on, one a lane
    // (RowWindow.h).
    void ClearWindow(const TBitRow& bits, int row, int first, std::uint64_t lanes) noexcept;
    // Lanes at columns 1 to Width - 2.
    std::uint64_t VisitedLanes(int first) const noexcept {
        return BitRange(1 - first, Planes.Width - 2 - first);
    }
    bool Visited(int row, int col) const noexcept {
        return row >= 1 && row <= Planes.Height - 2 && col >= 1 && col <= Planes.Width - 2;
    }
    // The 64 keys of a row from column first on, copied into edge where some
    // of those columns lie outside the row.
    const std::uint16_t* Keys(int row, int first, std::uint16_t (&edge)[64]) const noexcept;

    const TThinningPlanes Planes;
    TRunSuppressor& Suppressor;
    const int Index;
    const int ColStep;
    // Words of a row: rows of up to 8 are read through windows kept here.
    const int RowWords;
    // Row 0 of the code's plane: rows of more than one word start words of
    // their own, row y RowWords y words on.
    std::uint64_t* const PlaneRows;
    // For rows of one word: the row's bits of its word, and its columns 1 to
    // Width - 2.
    const std::uint64_t WordRowMask;
    std::uint64_t WordVisited = 0;
    // The same columns in each row of a word, the word of the last row, the
    // row pitch as a power of two and the scan of linked pixels.
    std::uint64_t WordVisitedRows = 0;
    std::ptrdiff_t LastWord = 0;
    int PitchLog = 0;
    TScanLinked ScanLinked = nullptr;
    // The columns whose pixel and the one a step ahead, or behind, lie in the
    // positive area's columns, the same in each row of a word, and the bits
    // of the plane from the row after the area's top to the one before its
    // bottom.
    std::uint64_t PairFirsts = 0;
    std::uint64_t PairSeconds = 0;
    std::uint64_t PairFirstsRows = 0;
    std::uint64_t PairSecondsRows = 0;
    std::ptrdiff_t PairRowsFrom = 0;
    std::ptrdiff_t PairRowsTo = 0;
    TJoinedRows<2> Joined2;
    TJoinedRows<3> Joined3;
    TJoinedRows<4> Joined4;
    // VisitWordRow, VisitJoinedRow or VisitWideRowOf for the code's step and
    // the row's words.
    TVisit RowVisit = nullptr;
    TWideRows Wide;
    // Rows from the one a row steps to the one FetchRow asks for, or 0.
    int FetchAhead;
    int Groups;
    std::size_t RingMask;
    // The groups the last row stepped, which hold their entries.
    int ClaimedLow = 0;
    int ClaimedHigh = -1;
    // Everything below lies in one block: a wide picture has thousands of
    // groups, whose state and slots, in blocks of their own, were faulted in
    // a 4 KiB page at a time.
    Platform::THugePageBlock Memory;
    std::span<std::int32_t> Owner; // per entry, the group whose state it holds, or -1
    std::uint64_t* Walking;        // per entry, lanes in a walk
    std::uint64_t* Settled;        // per entry, lanes whose pixel in the next row was visited
    bool SettledAhead = false;     // whether any lane of Settled is set
    std::int32_t* EarliestStart;   // per entry, no later than any walk's start
    // A group's lanes hold their walks' selections in a slot of 64 entries
    // of Held, Survivor and Start, taken while any of them walks: a picture
    // far taller than wide has a diagonal line for every row, but only the
    // lines crossing the rows of a run walk at one time. A slot's three
    // lie together, so that the slots taken fill whole pages.
    static constexpr std::size_t SlotInts = 3 * 64;
    std::int32_t* Slot; // per entry, its slot, or -1
    std::int32_t* FreeSlots;
    std::size_t FreeCount = 0;
    std::size_t SlotCount = 0; // slots ever taken
    std::int32_t* Held;        // per slot lane, the selection's held maximum
    std::int32_t* Survivor;    // per slot lane, the survivor's row, or -1
    std::int32_t* Start;       // per slot lane, the visited pixel's row
};

} // namespace Edge
