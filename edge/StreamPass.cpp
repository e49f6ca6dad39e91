#include "StreamPass.h"

#include "Arrivals.h"
#include "DetectEdges.h"
#include "EdgeBits.h"
#include "KeyRows.h"
#include "PlainPass.h"
#include "ReservedPlane.h"
#include "RowSweep.h"
#include "RowWorker.h"
#include "ThinRuns.h"
#include "WriteBackRows.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Edge {
namespace {

// How far tracing must have gone below the rows whose runs are thinned: a
// run's visits read RunBufferSize pixels ahead along it, and the starts of
// the runs must be found (two rows ahead) below what thinning clears.
constexpr int ThinningReach = RunBufferSize + 8;

// About sixteen million pixels a chunk, so that each thread's band of it is
// rows long enough to pay for the rows a band reads around it; at most 512
// rows, so that a chunk stays below the window.
int ChunkRowsOf(int width, int asked) {
    if (asked > 0)
        return asked;
    const long long rows = (16LL << 20) / width;
    return static_cast<int>(std::clamp<long long>((rows + 63) / 64 * 64, 64, 512));
}

// A picture passed as a whole, read and written in one chunk.
void RunWholePass(int height, int width, TChannels channels, const TRowsIn& in, const TRowsOut& out,
                  const TThresholds& thresholds, const TThreading& threading) {
    const auto rowBytes = static_cast<std::ptrdiff_t>(BytesPerPixel(channels)) * width;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rowBytes) *
                                     static_cast<std::size_t>(height));
    in(pixels.data(), rowBytes, height);
    std::vector<std::uint8_t> map(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
    DetectEdges({pixels.data(), rowBytes, channels}, {map.data(), width, TEdgeBytes::Single},
                height, width, thresholds, threading);
    pixels = {};
    out(map.data(), width, height);
}

// The planes of the whole picture, of which only the window takes memory,
// and how far each stage has gone down them. Rows are traced a chunk at a
// time, in bands side by side; thinning follows ThinningReach rows behind,
// and the map is written out behind the last row a visit still to come can
// clear.
class TStreamPass {
public:
    TStreamPass(int height, int width, TChannels channels, const TThresholds& thresholds,
                const TThreading& threading, int chunkRows)
        : Height(height), Width(width), Channels(channels), Thresholds(thresholds),
          Threading(threading), ChunkRows(ChunkRowsOf(width, chunkRows)),
          RowBytes(static_cast<std::size_t>(BytesPerPixel(channels)) *
                   static_cast<std::size_t>(width)),
          Words(TEdgeBits::WordsOfRow(width)), Pixels(static_cast<std::size_t>(height) * width),
          Source(RowBytes * static_cast<std::size_t>(height)), Keys(sizeof(std::uint16_t) * Pixels),
          Bits(sizeof(std::uint64_t) * TEdgeBits::TotalWords(height, width)),
          Starts(sizeof(std::uint64_t) * TEdgeBits::WordsOfPlane(height, width)), Map(Pixels),
          Edges(reinterpret_cast<std::uint64_t*>(Bits.Data()), height, width),
          Threads(BandsOf(ChunkRows) > 1 ? ThreadsAsked(threading) : 1),
          Arriving(3 * static_cast<std::size_t>(Words), 0) {
        const std::size_t planeBytes =
            sizeof(std::uint64_t) * TEdgeBits::WordsOfPlane(height, width);
        for (int k = 0; k < 4; ++k)
            BitsGivenUp[k].Released = static_cast<std::size_t>(k) * planeBytes;
        const int bands = BandsOf(ChunkRows);
        const std::size_t sweepWords =
            (TRowSweep::StorageBytes(height, width) + sizeof(std::uint64_t) - 1) /
            sizeof(std::uint64_t);
        BandStorage.resize(static_cast<std::size_t>(bands));
        for (std::vector<std::uint64_t>& storage : BandStorage)
            storage.resize(sweepWords + 4 * static_cast<std::size_t>(Words));
    }

    // Rows are read a chunk ahead of the sweep and handed out up to a chunk
    // behind the write-back, each on a thread of its own.
    void Run(const TRowsIn& in, const TRowsOut& out) {
        TRowWorker reader(
            [&](int first, int end) {
                in(SourceRow(first), static_cast<std::ptrdiff_t>(RowBytes), end - first);
            },
            ChunkRows);
        TRowWorker writer(
            [&](int first, int end) {
                out(Map.Data() + static_cast<std::size_t>(first) * Width, Width, end - first);
            },
            ChunkRows);
        while (Traced < Height) {
            const int end = std::min(Height, Traced + ChunkRows);
            reader.Hand(std::min(Height, end + ChunkRows + 3));
            reader.WaitFor(std::min(Height, end + 3));
            Sweep(end, reader.Handed());
            Thin();
            Emit(writer);
        }
        writer.WaitFor(Height);
    }

private:
    // Bands of a chunk of rows: as many as the pass over a whole picture
    // of the chunk's size cuts it into.
    int BandsOf(int rows) const noexcept { return Edge::BandsOf(rows, Width, Threading); }

    std::uint8_t* SourceRow(int y) const noexcept {
        return Source.Data() + RowBytes * static_cast<std::size_t>(y);
    }

    TKeyRows KeyRows() const noexcept {
        return {reinterpret_cast<std::uint16_t*>(Keys.Data()), Width};
    }

    // Stages 1 to 4 of rows Traced to end - 1, in bands; then what arrives
    // into them from the rows above, the front of the last row traced
    // before them. The reader may be writing any source row before reading.
    void Sweep(int end, int reading) {
        const int rows = end - Traced;
        const int bands = std::min(BandsOf(rows), static_cast<int>(BandStorage.size()));
        const auto first = [&](int band) {
            return Traced + static_cast<int>(static_cast<long long>(rows) * band / bands);
        };
        // Nothing arrives into the picture's first row.
        const bool arriving = Traced > 0;
        const TSweepPlanes planes{{Source.Data(), static_cast<std::ptrdiff_t>(RowBytes), Channels},
                                  Height,
                                  Width,
                                  KeyRows(),
                                  Edges};
        std::vector<TShadow> shadows(static_cast<std::size_t>(bands));
        Threads.ForEach(bands, [&](int band) {
            std::uint64_t* storage = BandStorage[static_cast<std::size_t>(band)].data();
            const bool shadowed = arriving || band > 0;
            TRowSweep(planes, storage + 4 * Words)
                .RunBand(Thresholds,
                         {first(band), first(band + 1), nullptr, nullptr, 0, storage,
                          shadowed ? &shadows[static_cast<std::size_t>(band)] : nullptr});
        });
        std::vector<TBandTrace> traces;
        for (int band = 0; band < bands; ++band)
            traces.push_back(
                {first(band), first(band + 1), BandStorage[static_cast<std::size_t>(band)].data(),
                 arriving || band > 0 ? &shadows[static_cast<std::size_t>(band)] : nullptr});
        MarkArrivals(Edges, Width, traces, arriving ? Arriving.data() : nullptr, Arriving.data(),
                     Threads);
        Traced = end;
        // Rows a band reads around it are read again by the next chunk's
        // first band.
        Source.Recycle(SourceGivenUp, RowBytes * static_cast<std::size_t>(std::max(0, end - 3)),
                       RowBytes * static_cast<std::size_t>(reading), RowBytes * Height);
    }

    TThinningPlanes Thinning() const noexcept {
        return {.Keys = KeyRows().Top,
                .KeyPitch = Width,
                .EdgePlane = nullptr,
                .Height = Height,
                .Width = Width,
                .Edges = Edges,
                .Positive = TPositiveArea::Inside(UnsmoothedFrame, Height, Width),
                .Starts = reinterpret_cast<std::uint64_t*>(Starts.Data())};
    }

    // Pieces of rows first to end - 1 for the threads, finer than bands:
    // edges lie unevenly.
    template <class TWork>
    void InPieces(int first, int end, TWork&& work) {
        if (end <= first)
            return;
        const int pieces = Threads.Count() > 1 ? std::min(end - first, 8 * Threads.Count()) : 1;
        Threads.ForEach(pieces, [&](int i) {
            const auto at = [&](int p) {
                return first + static_cast<int>(static_cast<long long>(end - first) * p / pieces);
            };
            work(i, at(i), at(i + 1));
        });
    }

    // Stage 5 on the runs that tracing has gone far enough below: the starts
    // of the runs found down to two rows above the last row traced, the runs
    // starting above the limit thinned, and the visits of longer runs made
    // down to it.
    void Thin() {
        const bool last = Traced == Height;
        const TThinningPlanes planes = Thinning();
        const bool shared = Threads.Count() > 1;
        const int found = last ? Height : Traced - 2;
        InPieces(Found, found, [&](int, int first, int end) { FindRunStarts(planes, first, end); });
        Found = std::max(Found, found);
        const int limit = last ? Height : std::max(Thinned, Traced - ThinningReach);
        std::vector<char> done(Unfinished.size());
        Threads.ForEach(static_cast<int>(Unfinished.size()), [&](int i) {
            const auto at = static_cast<std::size_t>(i);
            done[at] = GoOnThinning(planes, Unfinished[at], limit, shared);
        });
        std::vector<TRunInTurn> going;
        for (std::size_t i = 0; i < Unfinished.size(); ++i)
            if (done[i] == 0)
                going.push_back(Unfinished[i]);
        Unfinished = std::move(going);
        std::vector<std::vector<TRunInTurn>> more(8 * static_cast<std::size_t>(Threads.Count()));
        InPieces(Thinned, limit, [&](int i, int first, int end) {
            ThinRunsStartingIn(planes, first, end, shared, limit,
                               more[static_cast<std::size_t>(i)]);
        });
        for (const std::vector<TRunInTurn>& runs : more)
            Unfinished.insert(Unfinished.end(), runs.begin(), runs.end());
        Thinned = std::max(Thinned, limit);
    }

    // The map's rows that no visit still to come can change, written back
    // and handed out; their planes' memory given back.
    void Emit(TRowWorker& writer) {
        int end = Thinned;
        for (const TRunInTurn& run : Unfinished)
            end = std::min(end, run.FirstRowAhead());
        if (end <= Emitted)
            return;
        const TEdgeRows map{Map.Data(), Width, TEdgeBytes::Single};
        std::vector<std::vector<std::uint64_t>> unions(
            8 * static_cast<std::size_t>(Threads.Count()),
            std::vector<std::uint64_t>(static_cast<std::size_t>(Words)));
        InPieces(Emitted, end, [&](int i, int first, int last) {
            WriteBackEdges(Edges, map, first, last, Width,
                           unions[static_cast<std::size_t>(i)].data());
        });
        writer.Hand(end);
        const auto written = static_cast<std::size_t>(writer.WaitFor(std::max(0, end - ChunkRows)));
        // The sweep writes the next rows of the planes from Traced on, the
        // write-back the map's from end on.
        const auto rows = static_cast<std::size_t>(end);
        const auto traced = static_cast<std::size_t>(Traced);
        Map.Recycle(MapGivenUp, written * Width, rows * Width, Pixels);
        Keys.Recycle(KeysGivenUp, sizeof(std::uint16_t) * rows * Width,
                     sizeof(std::uint16_t) * traced * Width, sizeof(std::uint16_t) * Pixels);
        const std::size_t rowBytes = sizeof(std::uint64_t) * static_cast<std::size_t>(Words);
        const std::size_t planeBytes =
            sizeof(std::uint64_t) * TEdgeBits::WordsOfPlane(Height, Width);
        for (int k = 0; k < 4; ++k) {
            const std::size_t plane = static_cast<std::size_t>(k) * planeBytes;
            Bits.Recycle(BitsGivenUp[k], plane + rows * rowBytes, plane + traced * rowBytes,
                         plane + planeBytes);
        }
        Starts.Recycle(StartsGivenUp, rows * rowBytes, traced * rowBytes, planeBytes);
        Emitted = end;
    }

    const int Height;
    const int Width;
    const TChannels Channels;
    const TThresholds Thresholds;
    const TThreading Threading;
    const int ChunkRows;
    const std::size_t RowBytes;
    const int Words;
    const std::size_t Pixels;

    TReservedPlane Source;
    TReservedPlane Keys;
    TReservedPlane Bits;
    TReservedPlane Starts;
    TReservedPlane Map;
    TEdgeBits Edges;
    TPassThreads Threads;
    // Each band's sweep storage, after the front of its last row.
    std::vector<std::vector<std::uint64_t>> BandStorage;
    // What arrives into the next row to be traced from the rows above.
    std::vector<std::uint64_t> Arriving;
    std::vector<TRunInTurn> Unfinished;

    int Traced = 0;
    int Found = 0;
    int Thinned = 0;
    int Emitted = 0;
    TReservedPlane::TPart SourceGivenUp;
    TReservedPlane::TPart KeysGivenUp;
    TReservedPlane::TPart BitsGivenUp[4];
    TReservedPlane::TPart StartsGivenUp;
    TReservedPlane::TPart MapGivenUp;
};

} // namespace

void RunStreamPass(int height, int width, TChannels channels, const TRowsIn& in,
                   const TRowsOut& out, const TThresholds& thresholds, const TThreading& threading,
                   int chunkRows) {
    if (height <= 0 || width <= 0)
        return;
    if (PlainPass || width <= WholeRowWidth || height < 3)
        return RunWholePass(height, width, channels, in, out, thresholds, threading);
    TStreamPass(height, width, channels, thresholds, threading, chunkRows).Run(in, out);
}

} // namespace Edge
